#!/usr/bin/env bash
# Each mistake: a copy of maker/GameData with one change, in maker/mistakes/<name>/GameData.
# usage: mistakes.sh            (makes every one)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BOM=$'\xEF\xBB\xBF'
mk() { # name : prints the copy's GameData folder
  local d=$here/mistakes/$1/GameData; rm -rf "$here/mistakes/$1"; mkdir -p "$here/mistakes/$1"
  cp -r "$here/GameData" "$d"; echo "$d"; }
L=_locations/village; C=_chapters/arrival

# 1 cabinet whose red bar can never leave the rows that must be empty (a wall row above it)
d=$(mk cab-walled); sed -i "s/^2=++#$/2=###/" "$d/$L/MyCab/room.ini"
d=$(mk cab-narrow); sed -i "s/^2=++#$/2=+#+/" "$d/$L/MyCab/room.ini"   # the bar (2 wide) can pass row 2 nowhere
# 2 cabinet solved before the player moves (nothing in rows 3-5)
d=$(mk cab-presolved); sed -i 's/^3=RR\.$/3=.../; s/^1=K\.\.$/1=KRR/' "$d/$L/MyCab/room.ini"; sed -i 's/^FIGURE_R .*/FIGURE_R {Position=480 224}/' "$d/$L/MyCab/layouts.list"
# 3 cabinet with a figure id typo in the layout (FIGURE_B for id R)
d=$(mk cab-idtypo); sed -i 's/^FIGURE_R /FIGURE_B /' "$d/$L/MyCab/layouts.list"; sed -i 's/^\[FIGURE_R\]/[FIGURE_B]/' "$d/$L/MyCab/items.ini"; mv "$d/$L/MyCab/Images/figure_r.png" "$d/$L/MyCab/Images/figure_b.png"
# 4 cabinet with a negative block size
d=$(mk cab-negsize); sed -i 's/^ScrBlockSize=64 64/ScrBlockSize=-64 64/' "$d/$L/MyCab/room.ini"
# 5 cabinet whose chest is smaller than its map
d=$(mk cab-count); sed -i 's/^ChestSize=3 6/ChestSize=3 5/' "$d/$L/MyCab/room.ini"
# 6 slingshot whose nest lies where no pull brings the sight
d=$(mk sling-unreachable); sed -i 's/^NEST .*/NEST {Position=820 100;Clickable=0}/' "$d/$L/MySling/layouts.list"
# 7 slingshot with no SIGHT (its section misspelt)
d=$(mk sling-nosight); sed -i 's/^\[SIGHT\]/[SIGTH]/' "$d/$L/MySling/objects.ini"
# 8 chapel rings: all gem pictures at one distance (one radius for the three rings)
d=$(mk ring-oneradius); sed -i 's/^GEM\([123]\)\(_SHADOW\)\? {Position=[0-9]* /GEM\1\2 {Position=602 /' "$d/$L/MyRing/layouts.list"
# 9 chapel rings: the middle ring's holes centred elsewhere
d=$(mk ring-offcentre); sed -i 's/^C2_HOLES {Class=rectangle;Position=506 378/C2_HOLES {Class=rectangle;Position=306 378/' "$d/$L/MyRing/layouts.list"
# 10 maze whose links never reach the goal
d=$(mk maze-noway); sed -i 's/^C = B, G$/C = B/' "$d/$L/MyMaze/room.ini"
# 11 maze whose goal is linked diagonally
d=$(mk maze-diagonal); sed -i 's/^B = A, C$/B = A, C, G/' "$d/$L/MyMaze/room.ini"
# 12 maze with a looping run (NLoops=0)
d=$(mk maze-loops); sed -i 's/^Height=220$/Height=220\nNLoops=0/' "$d/$L/MyMaze/AdvAnims/man_run_0.anim"
# 13 tavern box with a symbol 6 and one missing SYM picture line
d=$(mk box-sym6); sed -i 's/^Symbols=.*/Symbols=2, 4, 1, 6, 3/' "$d/$L/MyBox/room.ini"
d=$(mk box-nosym5); sed -i '/^SYM5 /d' "$d/$L/MyBox/layouts.list"
# 14 tank: the end handler misnamed
d=$(mk tank-onsinkend); sed -i 's/^function SinkEnd()/function OnSinkEnd()/' "$d/$C/MyTank.lua"
# 15 a puzzle with no win handler, and one with no way out
d=$(mk box-nowin); sed -i 's/^function OnPuzzleWin()/function OnPuzzleWon()/' "$d/$C/MyBox.lua"
d=$(mk sling-noexit); sed -i '/^EXIT /d' "$d/$L/MySling/layouts.list"; sed -i '/^\[EXIT\]/,+1d' "$d/$L/MySling/items.ini"
# 16 an error in a puzzle callback
d=$(mk cab-winerror); sed -i 's/^  cstore.mycab_open = 1$/  cstore.mycab_open = 1\n  room:GetItem("CHEST_LID"):Show()/' "$d/$C/MyCab.lua"
d=$(mk sling-misserror); sed -i "s/^  room:GetItem('SLINGSHOT_STONE'):Show()$/  room:GetItem('SLINGSHOT_STONES'):Show()/" "$d/$C/MySling.lua"
# 17 typos: a room name in the jump, a picture file name, the class
d=$(mk typo-jump); sed -i "s/JumpCloseup('MyCab')/JumpCloseup('MyCabb')/" "$d/$C/Crypt.lua"
d=$(mk typo-file); mv "$d/$L/MySling/Images/nest.png" "$d/$L/MySling/Images/nset.png"
d=$(mk typo-class); sed -i 's/^Class=HutCabinetMG/Class=HutCabinet/' "$d/$L/MyCab/room.ini"
# 18 a missing string, a sound and an image that do not exist
d=$(mk no-description); printf '%sMG_Descripton = "Slide the red bar out."\nMG_Solved = "Open."\n' "$BOM" > "$d/$L/MyCab/Locale/room.strings"
d=$(mk no-sound); sed -i "s/^  room:SinkStart()$/  room.sfx:Play('gurgle')\n  room:SinkStart()/" "$d/$C/MyTank.lua"
d=$(mk no-image); sed -i 's/^RAVEN .*/RAVEN {Position=860 120;Clickable=0}\nRAVEN_EYE {Position=870 130;Clickable=0}/' "$d/$L/MyTank/layouts.list"
# 19 wrong task count, negative room size
d=$(mk crypt-tasks); sed -i 's/AddTasks(3, 5)/AddTasks(4, 5)/' "$d/$C/Crypt.lua"
d=$(mk neg-roomsize); sed -i 's/^RoomSize=1024 768/RoomSize=-1024 768/' "$d/$L/MyBox/room.ini"
d=$(mk maze-negstone); sed -i '/^\[B\]$/,/^Size=80 80$/s/^Size=80 80$/Size=-80 80/' "$d/$L/MyMaze/objects.ini"
# 20 a language folder missing one table (DE beside the data: only the crypt's captions)
d=$(mk lang-missing); mkdir -p "$here/mistakes/lang-missing/DE/$L/MyCab/Locale" "$here/mistakes/lang-missing/DE/$L/Crypt/Locale"
printf '%sbone = "Knochen"\nlamp = "Lampe"\nring = "Ring"\n' "$BOM" > "$here/mistakes/lang-missing/DE/$L/Crypt/Locale/items.strings"
printf '%sMG_Solved = "Offen."\n' "$BOM" > "$here/mistakes/lang-missing/DE/$L/MyCab/Locale/room.strings"
echo made: $(ls "$here/mistakes" | wc -l)

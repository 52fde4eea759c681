#!/usr/bin/env bash
# Builds maker/GameData: a hidden-object room "Crypt" and one room of each puzzle kind,
# over the bundled chapter "Arrival" (the archive's lower-case folder names kept).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=${BASE:-/tmp/m4base}          # unzip data/gamedata.pak here
out=$here/GameData
rm -rf "$out"; mkdir -p "$out"
BOM=$'\xEF\xBB\xBF'
pic() { # file w h colour [label]
  convert -size "$2x$3" "xc:$4" ${5:+-gravity center -pointsize 14 -fill white -annotate +0+0 "$5"} "PNG32:$1"; }
mask() { convert -size "$2x$3" xc:white -colorspace Gray -depth 1 "PNG:$1"; }
ch=$out/_chapters/arrival; loc=$out/_locations/village
mkdir -p "$ch"
cp "$base/_chapters/arrival/_rooms.list" "$ch/_rooms.list"
printf 'Crypt\nMyCab\nMySling\nMyRing\nMyMaze\nMyBox\nMyTank\n' >> "$ch/_rooms.list"
sed "s/chapter:JumpRoom('Gate')/chapter:JumpRoom('Crypt')/" "$base/_chapters/arrival/_chapter.lua" > "$ch/_chapter.lua"

# ---------- Crypt: hidden objects, a key into the inventory, a chest it opens, doors to the puzzles
r=$loc/Crypt; mkdir -p "$r/Images" "$r/Locale"
printf '[Room]\nClass=GameRoom\n' > "$r/room.ini"
pic "$r/Images/crypt.png" 1024 768 '#302838'
pic "$r/Images/bone.png" 60 30 '#e0e0c0' bone
pic "$r/Images/lamp.png" 40 60 '#d0a020' lamp
pic "$r/Images/ring.png" 30 30 '#c0c0ff' ring
pic "$r/Images/key.png" 50 24 '#b08040' key
pic "$r/Images/key_icon.png" 64 64 '#b08040' key
pic "$r/Images/chest.png" 120 80 '#604020' chest
pic "$r/Images/chest_open.png" 120 80 '#a08060' open
mask "$r/Images/m_stairs.mask" 128 96
cat > "$r/layouts.list" <<'L'
crypt {Position=0 0;Clickable=0}
m_stairs {Position=448 40}
chest {Position=700 420}
chest_open {Position=700 420}
bone {Position=120 460}
lamp {Position=860 300}
ring {Position=400 500}
key {Position=260 380}
key_icon {Position=0 0}
@door_cab {Position=40 100;Size=100 60}
@door_sling {Position=160 100;Size=100 60}
@door_ring {Position=280 100;Size=100 60}
@door_maze {Position=600 100;Size=100 60}
@door_box {Position=720 100;Size=100 60}
@door_tank {Position=840 100;Size=100 60}
L
cat > "$r/items.ini" <<'L'
[bone]
IsISpyItem=1
[lamp]
IsISpyItem=1
[ring]
IsISpyItem=1
[key]
IsISpyItem=1
CursorForNormal=hand
Visible=0
[chest]
CursorForNormal=look
[chest_open]
Visible=0
[m_stairs]
CursorForNormal=hand
L
printf '%sbone = "Bone"\nlamp = "Lamp"\nring = "Ring"\nkey = "Iron key"\n' "$BOM" > "$r/Locale/items.strings"
cat > "$ch/Crypt.lua" <<'L'
TEST = nil   -- a puzzle room opened at the first entry, for trying it
local function Panel()
  local panel = ui:GetDialog('GamePanel')
  if not panel then return end
  if room.tasks:GetCount() > 0 then panel:ShowTask() else panel:ShowInventory() end
end
function OnFirstEntry()
  room.ispy:ExcludeFromRandom('key')
  room.ispy:AddTasks(3, 5)
end
function OnEntry()
  Panel()
  if TEST then local t = TEST; TEST = nil; chapter:JumpCloseup(t) end
end
function OnEndPickedItemAnim(item)
  if room.tasks:GetCount() > 0 and room.ispy:IsAllCompleted() then
    room.ispy:RemoveCompletedTasks()
    room:GetItem('key'):Show()
  end
  Panel()
end
function OnMouseClickOnItem_key(item)
  room:PickToInventory(item)
  return true
end
function OnClickItemOnItem_chest(item)
  if not cursor:IsItemNameEqual('key') then return false end
  cursor:RemoveItem()
  item:Hide()
  room:GetItem('chest_open'):Show()
  cstore.chest_open = 1
  return true
end
function OnMouseClickOnItem_m_stairs(item) return chapter:JumpRoom('Gate') end
function OnMouseClickOnItem_door_cab(item) return chapter:JumpCloseup('MyCab') end
function OnMouseClickOnItem_door_sling(item) return chapter:JumpCloseup('MySling') end
function OnMouseClickOnItem_door_ring(item) return chapter:JumpCloseup('MyRing') end
function OnMouseClickOnItem_door_maze(item) return chapter:JumpCloseup('MyMaze') end
function OnMouseClickOnItem_door_box(item) return chapter:JumpCloseup('MyBox') end
function OnMouseClickOnItem_door_tank(item) return chapter:JumpCloseup('MyTank') end
L

# ---------- common puzzle pieces
goal_objects() { cat <<'L'
[GOAL_BAND]
Class=rectangle
Position=64 6
Size=884 60
Color=C0181410
Clickable=0
[GOAL]
Class=text
Position=72 8
Size=868 56
Font=Main
StringID=MG_Description
TextColor=FFF0E0B0
HorzFormat=center
VertFormat=center
WordWrap=1
Clickable=0
L
}
common_lua() { cat <<'L'
local back = nil
function SolvedMoment()
  local goal = room:GetItem('GOAL')
  if goal then goal:SetTextId('MG_Solved') end
  back = 3
end
function OnUpdate(dt)
  if back == nil then return end
  back = back - dt
  if back > 0 then return end
  back = nil
  if chapter:IsInCloseup() then chapter:ExitCloseup() end
end
function OnFirstEntry()
  if solve then solve:Enable(true) end
end
function OnDialogEvent_Solve(dialog, action)
  if solve then solve:Solve() end
end
function OnMouseClickOnItem_EXIT(item)
  return chapter:ExitCloseup()
end
L
}
puzzle_room() { # dir class
  mkdir -p "$1/Images" "$1/Locale" "$1/Sounds"
  printf '[Room]\nClass=%s\nRoomSize=1024 768\nShowPos=0 0\n' "$2" > "$1/room.ini"
  pic "$1/Images/exit.png" 48 48 '#208020' '<'
  goal_objects > "$1/objects.ini"
}
strings() { # dir description solved
  printf '%sMG_Description = "%s"\nMG_Solved = "%s"\n' "$BOM" "$2" "$3" > "$1/Locale/room.strings"; }

# ---------- MyCab: hut cabinet
r=$loc/MyCab; puzzle_room "$r" HutCabinetMG
cat >> "$r/room.ini" <<'L'
[Puzzle]
ScrCoord=416 160
ScrBlockSize=64 64
ChestSize=3 6
[MapRoute]
0=+++
1=+++
2=++#
3=+++
4=+++
5=+++
[ObjectsMap]
ID=R, K
Color_R=FFD05030
Color_K=FF3070D0
0=K..
1=K..
2=...
3=RR.
4=...
5=...
L
pic "$r/Images/cab_bg.png" 1024 768 '#403020'
pic "$r/Images/figure_r.png" 128 64 '#d05030' R
pic "$r/Images/figure_k.png" 64 128 '#3070d0' K
cat > "$r/layouts.list" <<'L'
cab_bg {Position=0 0;Clickable=0}
FIGURE_R {Position=416 352}
FIGURE_K {Position=416 160}
EXIT {Position=8 8}
L
printf '[FIGURE_R]\nCursorForNormal=hand\n[FIGURE_K]\nCursorForNormal=hand\n[EXIT]\nCursorForNormal=dir_left\n' > "$r/items.ini"
strings "$r" "Slide the red bar out of the lower half of the chest." "The cabinet opens."
{ common_lua; cat <<'L'
function OnPuzzleWin()
  cstore.mycab_open = 1
  SolvedMoment()
  if solve then solve:Enable(false) end
end
L
} > "$ch/MyCab.lua"

# ---------- MySling: slingshot
r=$loc/MySling; puzzle_room "$r" Slingshot
pic "$r/Images/sky.png" 1024 768 '#6080c0'
pic "$r/Images/nest.png" 100 60 '#806030' nest
pic "$r/Images/sight.png" 20 20 '#ff0000'
pic "$r/Images/slingshot.png" 200 40 '#705030'
pic "$r/Images/slingshot_left.png" 60 48 '#503010'
pic "$r/Images/slingshot_right.png" 60 48 '#503010'
pic "$r/Images/slingshot_center.png" 40 20 '#302010'
pic "$r/Images/slingshot_stone.png" 20 20 '#909090'
pic "$r/Images/n_kusti_pered.png" 1024 68 '#204010'
cat > "$r/layouts.list" <<'L'
sky {Position=0 0;Clickable=0}
NEST {Position=600 100;Clickable=0}
SLINGSHOT {Position=400 540;Clickable=0}
SLINGSHOT_LEFT {Position=420 537;Clickable=0}
SLINGSHOT_RIGHT {Position=520 537;Clickable=0}
SLINGSHOT_CENTER {Position=480 585}
SLINGSHOT_STONE {Position=490 580}
N_KUSTI_PERED {Position=0 700;Clickable=0}
EXIT {Position=8 8}
L
printf '[SIGHT]\nClass=sprite\nPosition=490 200\nClickable=0\n' >> "$r/objects.ini"
printf '[SLINGSHOT_STONE]\nCursorForNormal=hand\n[SLINGSHOT_CENTER]\nCursorForNormal=hand\n[EXIT]\nCursorForNormal=dir_left\n' > "$r/items.ini"
strings "$r" "Pull the stone back and let go when the red sight rests on the nest." "A hit!"
{ common_lua; cat <<'L'
function OnEntry()
  room:Start()
end
function OnPuzzleWin()
  cstore.mysling_hit = 1
  SolvedMoment()
  if solve then solve:Enable(false) end
end
function OnNotPuzzleWin()
  room:GetItem('SLINGSHOT_STONE'):Show()
  room:Start()
end
L
} > "$ch/MySling.lua"

# ---------- MyRing: chapel door (rings of gems)
r=$loc/MyRing; puzzle_room "$r" ChapelDoorMG
printf '[Main]\nvLock=100\nvBar=180\n' >> "$r/room.ini"
cb=$base/_locations/village/chapel
cp "$cb"/images/{c1,c2,c3,gem1,gem2,gem3,gem1_shadow,gem2_shadow,gem3_shadow,gem_empty,gear1,gear2,gear3,big_gear1,big_gear2}.png "$r/Images/"
sed -e 's/^SOLVED .*//' "$cb/layouts.list" | grep -v '^$' > "$r/layouts.list"
for g in GEM1 GEM2 GEM3 GEM1_SHADOW GEM2_SHADOW GEM3_SHADOW GEM_EMPTY; do printf '[%s]\nVisible=0\n' $g >> "$r/items.ini"; done
printf '[EXIT]\nCursorForNormal=dir_left\n' >> "$r/items.ini"
strings "$r" "Turn the rings and move the gems until the inner ring holds five of one colour, three times." "The door opens."
{ common_lua; cat <<'L'
function OnEntry()
  room:Start()
end
function OnPuzzleWin()
  cstore.myring_open = 1
  SolvedMoment()
  if solve then solve:Enable(false) end
end
function OnPuzzleWin1()
  cstore.myring_open = 1
end
L
} > "$ch/MyRing.lua"

# ---------- MyMaze: tower maze
r=$loc/MyMaze; puzzle_room "$r" TowerMazeMG
mb=$base/_locations/village/towermaze
mkdir -p "$r/AdvAnims"; cp "$mb"/advanims/* "$r/AdvAnims/"
cp "$mb"/images/block*.png "$r/Images/"; pic "$r/Images/g.png" 80 80 '#f0d020' goal
cat >> "$r/room.ini" <<'L'
[Links]
A = B
B = A, C
C = B, G
G =
L
cat > "$r/items.ini" <<'L'
[BLOCK1]
Visible=0
[BLOCK2]
Visible=0
[BLOCK3]
Visible=0
[BLOCK4]
Visible=0
[BLOCK5]
Visible=0
[A]
CursorForNormal=hand
[B]
Visible=0
CursorForNormal=hand
[C]
Visible=0
CursorForNormal=hand
[G]
Visible=0
CursorForNormal=hand
[MAN_RUN_0]
Visible=0
[MAN_RUN_2]
Visible=0
[MAN_RUN_4]
Visible=0
[MAN_RUN_6]
Visible=0
[EXIT]
CursorForNormal=dir_left
L
cat >> "$r/objects.ini" <<'L'
[MAZE_WATER]
Class=rectangle
Position=0 0
Size=1024 768
Color=FF2850A0
Clickable=0
L
for b in 1 2 3 4 5; do printf '[BLOCK%s]\nClass=sprite\nPosition=0 0\nClickable=0\n' $b >> "$r/objects.ini"; done
printf '[A]\nClass=object\nPosition=472 460\nSize=80 80\n[B]\nClass=object\nPosition=472 300\nSize=80 80\n[C]\nClass=object\nPosition=672 300\nSize=80 80\n[G]\nClass=sprite\nPosition=672 140\n' >> "$r/objects.ini"
for d in 0 2 4 6; do printf '[MAN_RUN_%s]\nClass=animation\nPosition=0 0\nClickable=0\n' $d >> "$r/objects.ini"; done
printf 'EXIT {Position=8 8}\n' > "$r/layouts.list"
strings "$r" "Lead the man over the stones to the golden one." "He made it across."
{ common_lua; cat <<'L'
function OnPuzzleWin()
  cstore.mymaze_done = 1
  SolvedMoment()
  if solve then solve:Enable(false) end
end
L
} > "$ch/MyMaze.lua"

# ---------- MyBox: tavern box (as the guide's Strongbox)
r=$loc/MyBox; puzzle_room "$r" TavernBoxMG
printf '[Main]\nSpeed=200\nSymbols=2, 4, 1, 5, 3\n' >> "$r/room.ini"
pic "$r/Images/vault.png" 1024 768 '#383028'
for i in 1 2 3 4 5; do pic "$r/Images/SYM$i.png" 80 80 '#a0a0a0' "$i"; done
pic "$r/Images/reel_back.png" 80 40 '#202020'
pic "$r/Images/REEL_SHADOW.png" 80 100 '#00000040'
pic "$r/Images/REEL_LIGHT.png" 80 100 '#ffffff20'
pic "$r/Images/BUTTON.png" 80 30 '#c04040' turn
cat > "$r/layouts.list" <<'L'
vault {Position=0 0;Clickable=0}
SYM1 {Position=300 310;Clickable=0}
SYM2 {Position=300 310;Clickable=0}
SYM3 {Position=300 310;Clickable=0}
SYM4 {Position=300 310;Clickable=0}
SYM5 {Position=300 310;Clickable=0}
REEL_SHADOW {Position=300 300;Clickable=0}
REEL_LIGHT {Position=300 300;Clickable=0}
BUTTON {Position=300 420}
EXIT {Position=8 8}
L
printf '[REEL_BACK]\nClass=tiled_sprite\nImage=reel_back\nPrevObject=vault\nPosition=300 300\nClickable=0\n' >> "$r/objects.ini"
printf '[BUTTON]\nCursorForNormal=hand\n[EXIT]\nCursorForNormal=hand\n' > "$r/items.ini"
strings "$r" "Turn the reels with their buttons until they read 2 4 1 5 3." "The box opens."
{ common_lua; cat <<'L'
function OnEntry()
  room:Start()
end
function OnPuzzleWin()
  cstore.mybox_open = 1
  SolvedMoment()
  if solve then solve:Enable(false) end
end
L
} > "$ch/MyBox.lua"

# ---------- MyTank: tower tank
r=$loc/MyTank; puzzle_room "$r" TowerTank
pic "$r/Images/tankroom.png" 1024 768 '#203030'
pic "$r/Images/LIQUID_MAIN.png" 240 160 '#30a040'
for i in 1 2 3; do pic "$r/Images/LIQUID_N$i.png" 60 40 '#40c050'; done
for g in BULB_GLOW1 BULB_GLOW2 LOCK_GLOW DOOR_FIX_GLOW; do pic "$r/Images/$g.png" 40 40 '#ffff80'; done
pic "$r/Images/RAVEN.png" 60 60 '#101010' raven
pic "$r/Images/VALVE.png" 60 60 '#c0c0c0' valve
cat > "$r/layouts.list" <<'L'
tankroom {Position=0 0;Clickable=0}
LIQUID_MAIN {Position=400 400;Clickable=0}
LIQUID_N1 {Position=300 440;Clickable=0}
LIQUID_N2 {Position=660 460;Clickable=0}
LIQUID_N3 {Position=400 390;Clickable=0}
BULB_GLOW1 {Position=300 200;Clickable=0}
BULB_GLOW2 {Position=660 200;Clickable=0}
LOCK_GLOW {Position=480 300;Clickable=0}
DOOR_FIX_GLOW {Position=800 420;Clickable=0}
RAVEN {Position=860 120;Clickable=0}
VALVE {Position=480 580}
EXIT {Position=8 8}
L
printf '[VALVE]\nCursorForNormal=hand\n[EXIT]\nCursorForNormal=dir_left\n' > "$r/items.ini"
strings "$r" "Turn the valve to drain the tank." "The tank is empty."
{ common_lua; cat <<'L'
function OnMouseClickOnItem_VALVE(item)
  room:SinkStart()
  return true
end
function Solve()
  room:SinkExit()
end
function SinkEnd()
  cstore.mytank_empty = 1
  SolvedMoment()
  if solve then solve:Enable(false) end
end
L
} > "$ch/MyTank.lua"

# ---------- hints: the new rooms in the chapter's map
mkdir -p "$ch/hints"
cp "$base/_chapters/arrival/hints/"*.ini "$ch/hints/"
{ printf '[Crypt]\nType=loc\nGate=m_stairs\nMyCab=door_cab\nMySling=door_sling\nMyRing=door_ring\nMyMaze=door_maze\nMyBox=door_box\nMyTank=door_tank\n'
  for p in MyCab MySling MyRing MyMaze MyBox MyTank; do printf '[%s]\nType=close\nCrypt=EXIT\n' $p; done; } >> "$ch/hints/map.ini"

#!/bin/bash
# Builds the clean "Mill" chapter into /tmp/maker-chapter/GameData (and RU/)
set -e
R=/tmp/maker-chapter
rm -rf $R/GameData $R/RU
G=$R/GameData
BOM=$'\xEF\xBB\xBF'
mkdir -p $G/_chapters/mill/locale $G/_locations/mill/{yard,shed,chest}/{images,locale,sounds}
sed "s/local list = 'main.list'/local list = 'mill.list'/" $R/base/qe_script.lua > $G/qe_script.lua
echo Mill > $G/_chapters/mill.list
printf 'Yard\nShed\nChest\n' > $G/_chapters/mill/_rooms.list
cat > $G/_chapters/mill/_chapter.lua <<'L'
function OnStart()
  ui:ShowDialog('GamePanel')
  chapter:JumpRoom('Yard')
end
function OnStartLoadRooms()
  local loading = ui:GetDialog('Loading')
  if not (loading and loading:IsShown()) then ui:ShowDialog('LoadingFast') end
end
function OnEndLoadRooms()
  ui:CloseDialog('Loading')
  ui:CloseDialog('LoadingFast')
end
function OnGameRestored()
  ui:CloseDialog('Loading')
end
function OnAutoSave()
  qe:SaveGameToProfile()
end
L
img() { python3 /tmp/maker-chapter/png.py "$1" "$2" "$3"; }
Y=$G/_locations/mill/yard
printf '[Room]\nClass=GameRoom\n' > $Y/room.ini
img $Y/images/yard.png 1024x768 '#556b2f' 'YARD'
img $Y/images/bell.png 64x64 '#d4af37' bell
img $Y/images/boot.png 64x64 '#8b4513' boot
img $Y/images/apple.png 64x64 '#cc2222' apple
img $Y/images/cup.png 64x64 '#8888cc' cup
img $Y/images/key.png 64x32 '#ffd700' key
img $Y/images/key_icon.png 64x64 '#ffd700' KEY
cat > $Y/layouts.list <<'L'
yard {Position=0 0;Clickable=0}
@to_shed {Position=800 200;Size=160 300}
bell {Position=100 450}
boot {Position=300 500}
apple {Position=500 420}
cup {Position=650 480}
key {Position=200 300}
key_icon {Position=200 300}
L
cat > $Y/items.ini <<'L'
[bell]
IsISpyItem=1
[boot]
IsISpyItem=1
[apple]
IsISpyItem=1
[cup]
IsISpyItem=1
[key]
IsISpyItem=1
CursorForNormal=hand
Visible=0
[to_shed]
CursorForNormal=hand
L
{ printf '%s' "$BOM"; cat <<'L'
bell = "Bell"
boot = "Old boot"
apple = "Apple"
cup = "Tin cup"
key = "Iron key"
L
} > $Y/locale/items.strings
cat > $G/_chapters/mill/yard.lua <<'L'
local function Panel()
  local panel = ui:GetDialog('GamePanel')
  if not panel then return end
  if room.tasks:GetCount() > 0 then panel:ShowTask() else panel:ShowInventory() end
end
function OnFirstEntry()
  room.ispy:ExcludeFromRandom('key')
  room.ispy:AddTasks(4, 5)
end
function OnEntry() Panel() end
function OnEndPickedItemAnim(item)
  if room.tasks:GetCount() > 0 and room.ispy:IsAllCompleted() then
    room.ispy:RemoveCompletedTasks()
    room:GetItem('key'):Show()
    LogInfo('yard: all found, key shown')
  end
  Panel()
end
function OnMouseClickOnItem_key(item)
  room:PickToInventory(item)
  return true
end
function OnMouseClickOnItem_to_shed(item) return chapter:JumpRoom('Shed') end
L
S=$G/_locations/mill/shed
printf '[Room]\nClass=GameRoom\n' > $S/room.ini
img $S/images/shed.png 1024x768 '#3b2f2f' 'SHED'
img $S/images/box.png 128x96 '#6b4226' box
img $S/images/box_open.png 128x96 '#c08040' 'box open'
img $S/images/cabinet.png 160x240 '#4a3a6a' cabinet
img $S/images/back.png 96x96 '#222222' back
cat > $S/layouts.list <<'L'
shed {Position=0 0;Clickable=0}
back {Position=20 500}
box {Position=400 450}
box_open {Position=400 450}
cabinet {Position=700 200}
L
cat > $S/objects.ini <<'L'
[NOTE]
Class=text
PrevObject=shed
Position=200 40
Size=624 60
Font=Main
StringID=shed_note
TextColor=FFF0E0B0
HorzFormat=center
VertFormat=center
WordWrap=1
Clickable=0
L
cat > $S/items.ini <<'L'
[back]
CursorForNormal=hand
[box]
CursorForNormal=look
[box_open]
Visible=0
[cabinet]
CursorForNormal=hand
L
{ printf '%s' "$BOM"; cat <<'L'
shed_note = "The box wants a key. The cabinet hides a puzzle."
L
} > $S/locale/room.strings
cat > $G/_chapters/mill/shed.lua <<'L'
function OnEntry()
  local panel = ui:GetDialog('GamePanel')
  if panel then panel:ShowInventory() end
end
function OnMouseClickOnItem_back(item) return chapter:JumpRoom('Yard') end
function OnClickItemOnItem_box(item)
  if not cursor:IsItemNameEqual('key') then return false end
  cursor:RemoveItem()
  item:Hide()
  room:GetItem('box_open'):Show()
  cstore.box_open = 1
  return true
end
function OnMouseClickOnItem_cabinet(item)
  return chapter:JumpCloseup('Chest')
end
L
C=$G/_locations/mill/chest
cat > $C/room.ini <<'L'
[Room]
Class=HutCabinetMG
RoomSize=1024 768
ShowPos=0 0
[Puzzle]
ScrCoord=416 160
ScrBlockSize=64 64
ChestSize=3 6
[MapRoute]
0=+++
1=+++
2=+#+
3=+++
4=+++
5=+++
[ObjectsMap]
ID=A, B
Color_A=FFD05030
Color_B=FF3070D0
0=...
1=...
2=...
3=A..
4=A..
5=B..
L
img $C/images/back.png 1024x768 '#202030' 'CHEST'
img $C/images/wall.png 64x64 '#777777' '#'
img $C/images/figure_a.png 64x128 '#d05030' A
img $C/images/figure_b.png 64x64 '#3070d0' B
img $C/images/exit.png 48x48 '#aaaaaa' '<'
cat > $C/layouts.list <<'L'
back {Position=0 0;Clickable=0}
wall {Position=480 288;Clickable=0}
FIGURE_A {Position=416 352}
FIGURE_B {Position=416 480}
EXIT {Position=8 8}
L
cat > $C/items.ini <<'L'
[FIGURE_A]
CursorForNormal=hand
[FIGURE_B]
CursorForNormal=hand
[EXIT]
CursorForNormal=dir_left
L
{ printf '%s' "$BOM"; cat <<'L'
MG_Description = "Clear the two bottom-left columns of the chest."
L
} > $C/locale/room.strings
cat > $G/_chapters/mill/chest.lua <<'L'
function OnFirstEntry()
  if solve then solve:Enable(true) end
end
function OnPuzzleWin()
  cstore.chest_open = 1
  if solve then solve:Enable(false) end
  LogInfo('chest solved')
end
function OnDialogEvent_Solve(dialog, action)
  if solve then solve:Solve() end
end
function OnMouseClickOnItem_EXIT(item)
  return chapter:ExitCloseup()
end
L
# Russian language folder
RU=$R/RU
mkdir -p $RU/_locations/mill/yard/locale $RU/_locations/mill/shed/locale
{ printf '%s' "$BOM"; cat <<'L'
bell = "Колокол"
boot = "Старый сапог"
apple = "Яблоко"
cup = "Жестяная кружка"
key = "Железный ключ"
L
} > $RU/_locations/mill/yard/locale/items.strings
{ printf '%s' "$BOM"; cat <<'L'
shed_note = "Ящику нужен ключ. В шкафу спрятана головоломка."
L
} > $RU/_locations/mill/shed/locale/room.strings
echo made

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

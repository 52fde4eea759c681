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

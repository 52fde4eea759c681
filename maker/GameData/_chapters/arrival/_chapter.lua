function OnStart()
  ui:ShowDialog('GamePanel')
  chapter:JumpRoom('Crypt')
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

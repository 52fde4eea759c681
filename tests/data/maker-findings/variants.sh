#!/bin/bash
# Applies one newcomer mistake at a time to a copy of the clean chapter and runs the checker on it.
R=/tmp/maker-chapter
CHECK=${CHECK:-$R/bin/vorn-check}
PAK=$R/bin/GameData.pak
Y=_locations/mill/yard; S=_locations/mill/shed; C=_locations/mill/chest; CH=_chapters/mill
BOM=$'\xEF\xBB\xBF'
run() { # name, then commands run inside the copy
  local name=$1; shift
  rm -rf $R/v/$name; mkdir -p $R/v/$name; cp -r $R/GameData $R/RU $R/v/$name/
  (cd $R/v/$name/GameData && eval "$@")
  echo "=== $name"
  (cd $R/v/$name && timeout 120 $CHECK GameData --archive $PAK 2>&1 | grep -v '^$' | head -20; echo "exit ${PIPESTATUS[0]}")
}
run clean true
run keytypo "sed -i '2s/IsISpyItem/IsISpyIten/' $Y/items.ini"
run missingfile "rm $Y/images/cup.png"
run wrongsize_bg "python3 $R/png.py $Y/images/yard.png 800x600 '#556b2f'"
run wrongsize_figure "python3 $R/png.py $C/images/figure_a.png 64x64 '#d05030'"
run wrongsize_icon "python3 $R/png.py $Y/images/key_icon.png 400x400 '#ffd700'"
run dup_layout_line "echo 'bell {Position=900 600}' >> $Y/layouts.list"
run dup_items_section "printf '[bell]\nIsISpyItem=0\n' >> $Y/items.ini"
run dup_object_in_both "printf '[bell]\nClass=sprite\nPosition=900 600\n' > $Y/objects.ini"
run bad_link "sed -i \"s/JumpRoom('Shed')/JumpRoom('Shead')/\" $CH/yard.lua"
run bad_link_closeup "sed -i \"s/JumpCloseup('Chest')/JumpCloseup('Chets')/\" $CH/shed.lua"
run unlisted_room "sed -i '/Chest/d' $CH/_rooms.list"
run tasks_too_many "sed -i 's/AddTasks(4, 5)/AddTasks(6, 5)/' $CH/yard.lua"
run chest_unsolvable "sed -i 's/^2=+#+/2=##+/; s/^3=+++/3=+#+/; s/^4=+++/4=+#+/; s/^5=+++/5=##+/' $C/room.ini"
run chest_unsolvable2 "sed -i 's/^2=+#+/2=###/' $C/room.ini"
run chest_bad_id "sed -i 's/^ID=A, B/ID=A, AB/; s/Color_B/Color_AB/' $C/room.ini"
run script_syntax "sed -i 's/return chapter:JumpRoom(.Shed.) end/return chapter:JumpRoom(\"Shed\" end/' $CH/yard.lua"
run script_runtime "sed -i \"s/room:GetItem('box_open'):Show()/room:GetItem('box_opn'):Show()/\" $CH/shed.lua"
run script_method "sed -i 's/chapter:JumpCloseup/chapter:JumpCloseUp/' $CH/shed.lua"
run script_global "sed -i 's/cursor:RemoveItem()/cursr:RemoveItem()/' $CH/shed.lua"
run bom_ini "sed -i '1s/^/\xEF\xBB\xBF/' $Y/items.ini"
run bom_layouts "sed -i '1s/^/\xEF\xBB\xBF/' $Y/layouts.list"
run bom_roomini "sed -i '1s/^/\xEF\xBB\xBF/' $C/room.ini"
run bom_lua "sed -i '1s/^/\xEF\xBB\xBF/' $CH/yard.lua"
run bom_roomslist "sed -i '1s/^/\xEF\xBB\xBF/' $CH/_rooms.list"
run crlf_ini "sed -i 's/\$/\r/' $Y/items.ini"
run crlf_layouts "sed -i 's/\$/\r/' $Y/layouts.list"
run crlf_roomslist "sed -i 's/\$/\r/' $CH/_rooms.list"
run crlf_chest "sed -i 's/\$/\r/' $C/room.ini"
run crlf_strings "sed -i 's/\$/\r/' $Y/locale/items.strings"
run crlf_lua "sed -i 's/\$/\r/' $CH/yard.lua"
run tab_layouts "sed -i 's/^bell {/bell\t{/' $Y/layouts.list"
run tab_layouts2 "sed -i 's/^bell {Position=100 450}/bell {Position=100\t450}/' $Y/layouts.list"
run tab_ini "sed -i '2s/IsISpyItem=1/IsISpyItem=\t1/' $Y/items.ini"
run tab_ini_key "sed -i '2s/IsISpyItem=1/\tIsISpyItem=1/' $Y/items.ini"
run tab_maproute "sed -i 's/^ID=A, B/ID=A,\tB/' $C/room.ini"
run space_strings "sed -i 's/^boot = /boot\t= /' $Y/locale/items.strings"
run capital_file "mv $Y/images/bell.png $Y/images/Bell.png"
run capital_folder "mv $Y/images $Y/Images"
run space_file "mv $Y/images/boot.png '$Y/images/old boot.png' && sed -i 's/^boot {/old boot {/' $Y/layouts.list"
run space_in_name_only "sed -i 's/^boot {/boot  {/' $Y/layouts.list"
run nobom_strings "sed -i '1s/^\xEF\xBB\xBF//' $S/locale/room.strings && sed -i 's/The box/The box – /' $S/locale/room.strings"
run missing_caption "sed -i '/^cup = /d' $Y/locale/items.strings"
run handler_for_missing_item "sed -i 's/OnMouseClickOnItem_key/OnMouseClickOnItem_kye/' $CH/yard.lua"
run isitemnameequal_typo "sed -i \"s/IsItemNameEqual('key')/IsItemNameEqual('kye')/\" $CH/shed.lua"
run room_class_typo "sed -i 's/Class=HutCabinetMG/Class=HutCabinet/' $C/room.ini"
run missing_roomini "rm $S/room.ini"
run missing_chapter_lua "rm $CH/_chapter.lua"
run list_missing_chapter "echo Mil > _chapters/mill.list"
run figure_missing "sed -i '/FIGURE_B/d' $C/layouts.list"
run figure_case "sed -i 's/^FIGURE_B /figure_b /' $C/layouts.list"
run chest_unsolvable3 "sed -i 's/^2=+#+/2=###/; s/^3=A../3=AA./; s/^4=A../4=.../' $C/room.ini"
run space_key_indent "sed -i '2s/IsISpyItem=1/  IsISpyItem=1/' $Y/items.ini"

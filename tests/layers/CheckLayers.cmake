# Checks that every include points down the layers and that the machine's own
# headers stay in platform/.
#   cmake -DROOT=<source folder> -P CheckLayers.cmake      checks the tree
#   cmake -DSELFTEST=<work folder> -P CheckLayers.cmake    plants wrong includes in a
#                                                          tree of its own and expects each
#
# The layers, lowest first: platform, engine/core, engine/graphics, engine/media,
# engine/gui, quest (every folder below it), game (every folder below it). A file
# includes from its own layer and the layers below it. A folder of engine/ that is
# not in that list fails the check until it is given its place here; new folders
# of quest/ and game/ join their layer as they appear.
#
# The rest of the tree:
# - tests/<layer folder>/...: the tests of that layer, which include that layer and
#   below, the tests of those layers (their fixtures), and tests/support.
# - tests/support: helpers shared by every test program.
# - tests/tools, tools/, fuzz/, bench/: programs over the whole engine: any layer.
#   The product never includes tests/ or tools/; tools/ does not include tests/;
#   bench/ and fuzz/ may use the fixtures of tests/ to make their input.
# - A header of tests/support or tools/ counts as the highest layer it reaches
#   through its includes, so a test may use it (the demo scene the viewer draws, a
#   registration helper) only when that layer is its own or below.
#
# Machine headers (SDL, OpenGL, audio libraries, POSIX-only and Linux-only
# headers) belong to platform/ and its tests. Two more places may use them all:
# tests/support, where the fixtures that need the machine itself are made (named
# pipes, sound files encoded by the audio libraries), and bench/, for the
# baselines it measures against (SDL's own renderer); tools/ may use the audio
# libraries (the demo data builder encodes its sounds). Picture, font, compression
# and script libraries are not machine headers.

cmake_minimum_required(VERSION 3.22)

set(LAYER_NAMES platform engine/core engine/graphics engine/media engine/gui quest game)
set(PROGRAM_RANK 7) # tools, fuzz, bench, tests/tools: above every layer
set(SOURCE_GLOB *.h *.hpp *.hh *.inl *.ipp *.c *.cc *.cpp *.cxx)

# The rank of a product path in LAYER_NAMES; "" when the path is not in the
# product, "unknown" for an engine/ folder without a place.
function(product_rank path out)
  set(rank "")
  if(path MATCHES "^platform/")
    set(rank 0)
  elseif(path MATCHES "^engine/core/")
    set(rank 1)
  elseif(path MATCHES "^engine/graphics/")
    set(rank 2)
  elseif(path MATCHES "^engine/media/")
    set(rank 3)
  elseif(path MATCHES "^engine/gui/")
    set(rank 4)
  elseif(path MATCHES "^engine/")
    set(rank unknown)
  elseif(path MATCHES "^quest/")
    set(rank 5)
  elseif(path MATCHES "^game/")
    set(rank 6)
  endif()
  set(${out} "${rank}" PARENT_SCOPE)
endfunction()

function(rank_name rank out)
  if(rank EQUAL PROGRAM_RANK)
    set(${out} "the programs above the layers" PARENT_SCOPE)
  else()
    list(GET LAYER_NAMES ${rank} name)
    set(${out} "${name}" PARENT_SCOPE)
  endif()
endfunction()

# The category of a machine header ("sdl", "opengl", "audio", "posix"), or "".
function(machine_header header out)
  set(kind "")
  if(header MATCHES "^SDL2?/" OR header MATCHES "^SDL(_[A-Za-z0-9_]+)?\\.h$")
    set(kind sdl)
  elseif(header MATCHES "^(GL|GLES|GLES2|GLES3|EGL|KHR|glad|OpenGL)/" OR header MATCHES "^glew\\.h$")
    set(kind opengl)
  elseif(header MATCHES "^(AL|vorbis|lame|pulse|alsa|opus|FLAC|jack|pipewire|spa)/"
         OR header MATCHES "^(mpg123|out123|sndfile|portaudio|fmod[a-z_]*)\\.h$")
    set(kind audio)
  elseif(header MATCHES "^(sys|linux|asm|netinet|arpa|net)/"
         OR header MATCHES "^(unistd|fcntl|dirent|pthread|dlfcn|termios|poll|pwd|grp|glob|fnmatch|spawn|semaphore|sched|syslog|libgen|utime|wordexp|strings|regex|netdb|execinfo|ucontext|link|malloc|mntent|features|ftw|aio|mqueue|iconv|langinfo|nl_types|utmpx|sysexits|err|error|elf|byteswap|endian|alloca|getopt)\\.h$")
    set(kind posix)
  endif()
  set(${out} "${kind}" PARENT_SCOPE)
endfunction()

# Every source file below ROOT as a relative path; folders that have no place in
# the layout are reported.
function(list_sources root out_files out_faults)
  set(files "")
  set(faults "")
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
  foreach(child ${children})
    # third_party/ holds outside libraries as they come, below every layer.
    if(NOT IS_DIRECTORY "${root}/${child}" OR child MATCHES "^(\\.|build|third_party)")
      continue()
    endif()
    set(patterns "")
    foreach(glob ${SOURCE_GLOB})
      list(APPEND patterns "${root}/${child}/${glob}")
    endforeach()
    file(GLOB_RECURSE found RELATIVE "${root}" ${patterns})
    if(NOT found)
      continue()
    endif()
    if(NOT child MATCHES "^(platform|engine|quest|game|tests|tools|bench|fuzz)$")
      list(APPEND faults "${child}/ holds sources but has no place among the layers")
      continue()
    endif()
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  set(${out_files} "${files}" PARENT_SCOPE)
  set(${out_faults} "${faults}" PARENT_SCOPE)
endfunction()

# The includes of a file as "<header" or "\"header" entries.
function(read_includes file out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(includes "")
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      list(APPEND includes "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(${out} "${includes}" PARENT_SCOPE)
endfunction()

# The rank a file may include up to and the machine headers it may use; kind is
# product, test, support, tool, bench or fuzz.
function(file_place rel out_kind out_rank out_machine)
  set(kind "")
  set(rank "")
  set(machine "")
  product_rank("${rel}" rank)
  if(NOT rank STREQUAL "")
    set(kind product)
    if(rank EQUAL 0)
      set(machine "sdl;opengl;audio;posix")
    endif()
  elseif(rel MATCHES "^tests/support/")
    set(kind support)
    set(machine "sdl;opengl;audio;posix")
  elseif(rel MATCHES "^tests/tools/")
    set(kind test)
    set(rank ${PROGRAM_RANK})
  elseif(rel MATCHES "^tests/(.*)$")
    set(kind test)
    product_rank("${CMAKE_MATCH_1}" rank)
    if(rank STREQUAL "")
      set(rank unknown)
    elseif(rank EQUAL 0)
      set(machine "sdl;opengl;audio;posix")
    endif()
  elseif(rel MATCHES "^tools/")
    set(kind tool)
    set(rank ${PROGRAM_RANK})
    set(machine "audio")
  elseif(rel MATCHES "^bench/")
    set(kind bench)
    set(rank ${PROGRAM_RANK})
    set(machine "sdl;opengl;audio;posix")
  elseif(rel MATCHES "^fuzz/")
    set(kind fuzz)
    set(rank ${PROGRAM_RANK})
  endif()
  set(${out_kind} "${kind}" PARENT_SCOPE)
  set(${out_rank} "${rank}" PARENT_SCOPE)
  set(${out_machine} "${machine}" PARENT_SCOPE)
endfunction()

# The rank of an included project header as seen from a file of kind `kind` in
# top folder `top`; "refused" when that kind may not include it at all, "" for a
# header outside the project. Headers of tests/support and tools/ take the rank
# they reach, from REACH_<name>.
function(include_rank header kind top out)
  product_rank("${header}" rank)
  if(NOT rank STREQUAL "")
    set(${out} "${rank}" PARENT_SCOPE)
    return()
  endif()
  set(rank "")
  if(header MATCHES "^tests/")
    if(NOT kind MATCHES "^(test|support|bench|fuzz)$")
      set(rank refused)
    elseif(header MATCHES "^tests/support/")
      reached_rank("${header}" rank)
    elseif(header MATCHES "^tests/tools/")
      set(rank ${PROGRAM_RANK})
    elseif(header MATCHES "^tests/(.*)$")
      product_rank("${CMAKE_MATCH_1}" rank)
      if(rank STREQUAL "")
        set(rank unknown)
      endif()
    endif()
  elseif(header MATCHES "^tools/")
    if(kind STREQUAL "product")
      set(rank refused)
    else()
      reached_rank("${header}" rank)
    endif()
  elseif(header MATCHES "^(bench|fuzz)/")
    if(NOT header MATCHES "^${top}/")
      set(rank refused)
    else()
      set(rank ${PROGRAM_RANK})
    endif()
  endif()
  set(${out} "${rank}" PARENT_SCOPE)
endfunction()

# The highest layer a header of tests/support or tools/ reaches; 0 while not known
# (a missing file, or one still being ranked).
function(reached_rank header out)
  string(MAKE_C_IDENTIFIER "${header}" id)
  set(rank "${REACH_${id}}")
  if(rank STREQUAL "")
    set(rank 0)
  endif()
  set(${out} "${rank}" PARENT_SCOPE)
endfunction()

# Checks the tree below root; the faults go to out, one line each.
function(check_tree root out)
  list_sources("${root}" files faults)

  # Rank the headers of tests/support and tools/ by the layers they reach, until
  # nothing changes.
  set(helpers "")
  foreach(rel ${files})
    if(rel MATCHES "^(tests/support|tools)/")
      list(APPEND helpers "${rel}")
      string(MAKE_C_IDENTIFIER "${rel}" id)
      set(REACH_${id} 0)
    endif()
  endforeach()
  set(changed TRUE)
  set(rounds 0)
  while(changed AND rounds LESS 50)
    set(changed FALSE)
    math(EXPR rounds "${rounds} + 1")
    foreach(rel ${helpers})
      string(MAKE_C_IDENTIFIER "${rel}" id)
      read_includes("${root}/${rel}" includes)
      set(highest ${REACH_${id}})
      foreach(entry ${includes})
        string(SUBSTRING "${entry}" 1 -1 header)
        include_rank("${header}" support tests rank)
        if(rank MATCHES "^[0-9]+$" AND rank GREATER highest)
          set(highest ${rank})
        endif()
      endforeach()
      if(NOT highest EQUAL REACH_${id})
        set(REACH_${id} ${highest})
        set(changed TRUE)
      endif()
    endforeach()
  endwhile()

  foreach(rel ${files})
    file_place("${rel}" kind own machine)
    if(own STREQUAL "unknown")
      list(APPEND faults "${rel}: its folder has no place among the layers")
      continue()
    endif()
    string(REGEX REPLACE "/.*" "" top "${rel}")
    read_includes("${root}/${rel}" includes)
    foreach(entry ${includes})
      string(SUBSTRING "${entry}" 0 1 quote)
      string(SUBSTRING "${entry}" 1 -1 header)
      set(rank "")
      if(quote STREQUAL "\"")
        include_rank("${header}" ${kind} ${top} rank)
      endif()
      if(rank STREQUAL "")
        machine_header("${header}" category)
        if(NOT category STREQUAL "" AND NOT category IN_LIST machine)
          list(APPEND faults "${rel}: includes ${header}, a machine header (${category}) that belongs to platform/")
        endif()
      elseif(rank STREQUAL "refused")
        list(APPEND faults "${rel}: includes ${header}, which ${top}/ may not use")
      elseif(rank STREQUAL "unknown")
        list(APPEND faults "${rel}: includes ${header}, from a folder that has no place among the layers")
      elseif(kind STREQUAL "support")
        # A helper counts as the layer it includes: nothing to break by itself.
      elseif(rank GREATER own)
        rank_name(${own} own_name)
        rank_name(${rank} their_name)
        if(header MATCHES "^(tests/support|tools)/")
          list(APPEND faults "${rel}: includes ${header}, which reaches ${their_name}, above ${own_name}")
        else()
          list(APPEND faults "${rel}: includes ${header} from ${their_name}, above ${own_name}")
        endif()
      endif()
    endforeach()
  endforeach()
  list(LENGTH files count)
  set(${out} "${faults}" PARENT_SCOPE)
  set(CHECKED_FILES ${count} PARENT_SCOPE)
endfunction()

# A small tree with one wrong include of each kind, and the right forms beside them.
function(self_test work)
  file(REMOVE_RECURSE "${work}")
  set(planted
      "platform/gfx/Up.cpp|#include \"engine/core/ILog.h\"|platform/gfx/Up.cpp: includes engine/core/ILog.h from engine/core, above platform"
      "engine/core/Up.cpp|#include \"engine/graphics/IGraphics.h\"|engine/core/Up.cpp: includes engine/graphics/IGraphics.h from engine/graphics, above engine/core"
      "engine/graphics/Up.h|#  include \"engine/media/MediaClasses.h\"|engine/graphics/Up.h: includes engine/media/MediaClasses.h from engine/media, above engine/graphics"
      "engine/media/Up.cpp|#include \"engine/gui/Widget.h\"|engine/media/Up.cpp: includes engine/gui/Widget.h from engine/gui, above engine/media"
      "engine/gui/Up.cpp|#include \"quest/world/Room.h\"|engine/gui/Up.cpp: includes quest/world/Room.h from quest, above engine/gui"
      "quest/objects/Up.cpp|#include \"game/app/Game.h\"|quest/objects/Up.cpp: includes game/app/Game.h from game, above quest"
      "game/ui/Tools.cpp|#include \"tools/common/ToolSupport.h\"|game/ui/Tools.cpp: includes tools/common/ToolSupport.h, which game/ may not use"
      "engine/core/Test.cpp|#include \"tests/support/TempDir.h\"|engine/core/Test.cpp: includes tests/support/TempDir.h, which engine/ may not use"
      "engine/sound/New.cpp|#include <vector>|engine/sound/New.cpp: its folder has no place among the layers"
      "engine/graphics/Sdl.cpp|#include <SDL.h>|engine/graphics/Sdl.cpp: includes SDL.h, a machine header (sdl) that belongs to platform/"
      "engine/graphics/Gl.cpp|#include <GL/gl.h>|engine/graphics/Gl.cpp: includes GL/gl.h, a machine header (opengl) that belongs to platform/"
      "engine/media/Ogg.cpp|#include <vorbis/vorbisfile.h>|engine/media/Ogg.cpp: includes vorbis/vorbisfile.h, a machine header (audio) that belongs to platform/"
      "engine/core/Posix.cpp|#include <unistd.h>|engine/core/Posix.cpp: includes unistd.h, a machine header (posix) that belongs to platform/"
      "quest/script/Stat.cpp|#include <sys/stat.h>|quest/script/Stat.cpp: includes sys/stat.h, a machine header (posix) that belongs to platform/"
      "tools/pak/Sdl.cpp|#include \"SDL2/SDL.h\"|tools/pak/Sdl.cpp: includes SDL2/SDL.h, a machine header (sdl) that belongs to platform/"
      "fuzz/fuzz_x.cpp|#include \"bench/BenchTiming.h\"|fuzz/fuzz_x.cpp: includes bench/BenchTiming.h, which fuzz/ may not use"
      "tools/x/Fixture.cpp|#include \"tests/support/TempDir.h\"|tools/x/Fixture.cpp: includes tests/support/TempDir.h, which tools/ may not use"
      "tests/engine/core/Up.cpp|#include \"engine/graphics/aGraphServer.h\"|tests/engine/core/Up.cpp: includes engine/graphics/aGraphServer.h from engine/graphics, above engine/core"
      "tests/engine/core/Fixture.cpp|#include \"tests/engine/graphics/GraphicsFixture.h\"|tests/engine/core/Fixture.cpp: includes tests/engine/graphics/GraphicsFixture.h from engine/graphics, above engine/core"
      "tests/engine/graphics/Helper.cpp|#include \"tests/support/MediaHelper.h\"|tests/engine/graphics/Helper.cpp: includes tests/support/MediaHelper.h, which reaches engine/media, above engine/graphics"
      "tests/engine/core/Deep.cpp|#include \"tests/support/Wrapper.h\"|tests/engine/core/Deep.cpp: includes tests/support/Wrapper.h, which reaches engine/media, above engine/core"
      "tests/engine/core/Scene.cpp|#include \"tools/demoview/DemoScene.h\"|tests/engine/core/Scene.cpp: includes tools/demoview/DemoScene.h, which reaches engine/graphics, above engine/core"
      "tests/engine/graphics/Gl.cpp|#include <GL/gl.h>|tests/engine/graphics/Gl.cpp: includes GL/gl.h, a machine header (opengl) that belongs to platform/"
      "tests/odd/Case.cpp|#include <vector>|tests/odd/Case.cpp: its folder has no place among the layers"
      "lib/Extra.cpp|#include <vector>|lib/ holds sources but has no place among the layers")
  set(allowed
      "platform/sdl/Window.cpp|#include <SDL.h>"
      "platform/fs/Files.cpp|#include <unistd.h>"
      "engine/core/Own.cpp|#include \"engine/core/ILog.h\""
      "engine/core/Down.cpp|#include \"platform/fs/Files.h\""
      "engine/graphics/Png.cpp|#include <png.h>"
      "engine/media/Down.cpp|#include \"engine/graphics/aGraphServer.h\""
      "quest/world/Room.cpp|#include \"quest/objects/Item.h\""
      "quest/objects/Item.cpp|#include \"engine/gui/Widget.h\""
      "game/app/Main.cpp|#include \"quest/world/Room.h\""
      "// #include \"game/app/Game.h\" in a comment|"
      "tools/demoview/main.cpp|#include \"engine/media/MediaClasses.h\""
      "bench/bench_x.cpp|#include <SDL.h>"
      "bench/bench_y.cpp|#include \"tests/engine/graphics/GraphicsFixture.h\""
      "fuzz/fuzz_y.cpp|#include \"fuzz/DecodedPictureCheck.h\""
      "tests/platform/sdl/SdlTest.cpp|#include <SDL.h>"
      "tests/engine/core/fs/Fifo.cpp|#include \"tests/support/TempDir.h\""
      "tests/engine/graphics/Font.cpp|#include \"tests/engine/core/fs/TestFileSystem.h\""
      "tests/engine/media/Sound.cpp|#include \"tests/support/MediaHelper.h\""
      "tests/engine/media/Deep.cpp|#include \"tests/support/Wrapper.h\""
      "tests/support/TempDir.cpp|#include <sys/stat.h>"
      "tests/support/SoundFiles.cpp|#include <vorbis/vorbisenc.h>"
      "tools/demodata/VorbisWriter.cpp|#include <vorbis/vorbisenc.h>"
      "tests/engine/graphics/Scene.cpp|#include \"tools/demoview/DemoScene.h\""
      "tools/demoview/DemoScene.h|#include \"engine/graphics/aTextBlock.h\""
      "tests/support/MediaHelper.h|#include \"engine/media/MediaClasses.h\""
      "tests/support/Wrapper.h|#include \"tests/support/MediaHelper.h\""
      "tests/tools/ToolTest.cpp|#include \"tools/common/ToolSupport.h\""
      "data/readme.txt|#include <SDL.h>")
  set(expected "")
  foreach(item ${planted} ${allowed})
    string(REPLACE "|" ";" parts "${item}")
    list(GET parts 0 path)
    list(GET parts 1 line)
    if(path MATCHES "^//")
      set(line "${path}")
      set(path "engine/core/Commented.cpp")
    endif()
    file(APPEND "${work}/${path}" "${line}\n")
    list(LENGTH parts n)
    if(n GREATER 2)
      list(GET parts 2 fault)
      list(APPEND expected "${fault}")
    endif()
  endforeach()

  check_tree("${work}" faults)
  list(SORT faults)
  list(SORT expected)
  if(NOT faults STREQUAL expected)
    set(missing ${expected})
    set(extra ${faults})
    list(REMOVE_ITEM missing ${faults})
    list(REMOVE_ITEM extra ${expected})
    string(REPLACE ";" "\n  " missing "${missing}")
    string(REPLACE ";" "\n  " extra "${extra}")
    message(FATAL_ERROR "the layer check missed:\n  ${missing}\nand reported besides:\n  ${extra}")
  endif()
  list(LENGTH expected count)
  message(STATUS "layers: all ${count} planted faults found, nothing else reported")
endfunction()

if(DEFINED SELFTEST)
  self_test("${SELFTEST}")
elseif(DEFINED ROOT)
  check_tree("${ROOT}" faults)
  if(faults)
    list(LENGTH faults count)
    string(REPLACE ";" "\n  " faults "${faults}")
    message(FATAL_ERROR "${count} wrong includes:\n  ${faults}")
  endif()
  message(STATUS "layers: ${CHECKED_FILES} files, every include in its place")
else()
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> | -DSELFTEST=<work folder> -P CheckLayers.cmake")
endif()

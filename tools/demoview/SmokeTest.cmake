# Runs vorn-demoview on the offscreen video driver and checks how it ended.
#   cmake -DVIEWER=<exe> -DDATA=<folder> -DWORK=<folder> [-DROOM=<name>] [-DEXPECT_FAILURE=ON]
#         -P SmokeTest.cmake
# ROOM: the viewer draws that room's objects, each of which must find what it
# shows.
# Normal run: 30 frames end with code 0, the log is closed without errors, and
# the screenshot of the last frame shows a picture, not one flat colour.
# EXPECT_FAILURE: the data folder has no archive; the viewer ends with 1 and
# says why in its log.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(ENV{SDL_VIDEODRIVER} offscreen)
# The log and the single-instance lock go to userappdata, kept inside the build.
set(ENV{XDG_DATA_HOME} "${WORK}")
set(room_args "")
if(ROOM)
  set(room_args --room "${ROOM}")
endif()
execute_process(COMMAND "${VIEWER}" --data "${DATA}" ${room_args} --frames 30 --screenshot "${WORK}/shots"
                RESULT_VARIABLE code TIMEOUT 60)
set(log "")
if(EXISTS "${WORK}/vorn.log")
  file(READ "${WORK}/vorn.log" log)
endif()

if(EXPECT_FAILURE)
  if(NOT code EQUAL 1)
    message(FATAL_ERROR "the viewer ended with ${code}, not 1, without its data")
  endif()
  if(NOT log MATCHES "no demo archive at")
    message(FATAL_ERROR "the log does not say that the archive is missing:\n${log}")
  endif()
  return()
endif()

if(NOT code EQUAL 0)
  message(FATAL_ERROR "the viewer ended with ${code}\n${log}")
endif()
if(NOT log MATCHES "vorn Engine stopped")
  message(FATAL_ERROR "the log was not closed:\n${log}")
endif()
if(log MATCHES "rror|Not found|Cannot find|not found")
  message(FATAL_ERROR "the log reports an error:\n${log}")
endif()

file(GLOB shots "${WORK}/shots/*.bmp")
list(LENGTH shots count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one screenshot, found ${count}")
endif()
file(SIZE "${shots}" size)
if(NOT size EQUAL 2359350) # 54-byte header + 1024 x 768 x 3
  message(FATAL_ERROR "the screenshot is ${size} bytes, not a 1024 x 768 BMP")
endif()
# A grid of 16 x 12 pixels, each read alone: the scene has many colours.
set(colours "")
foreach(y RANGE 24 767 64)
  foreach(x RANGE 32 1023 64)
    math(EXPR at "54 + (${y} * 1024 + ${x}) * 3")
    file(READ "${shots}" pixel OFFSET ${at} LIMIT 3 HEX)
    list(APPEND colours ${pixel})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES colours)
list(LENGTH colours distinct)
if(distinct LESS 8)
  message(FATAL_ERROR "the screenshot is nearly one colour (${distinct} colours in 192 points)")
endif()
message(STATUS "demo viewer ok: ${distinct} colours in 192 points")

# The whole show headless with PNG frames and screen dumps, run where the build put the blob
# image: exit code 0, one frame per 8 s of virtual time from time 0, and 320x200 dumps beside
# the text dumps.
#   cmake -DZORVAN=... -DRUN_DIR=... -DOUT_DIR=... -P zorvan_frames.cmake
file(REMOVE_RECURSE ${OUT_DIR})
execute_process(
  COMMAND ${ZORVAN} --headless --quiet --keys n@0.5 --frames ${OUT_DIR}/frames --frame-every 8
          --dump-screens ${OUT_DIR}/dumps
  WORKING_DIRECTORY ${RUN_DIR}
  RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "zorvan exited with ${code}")
endif()
# The show lasts about 64.6 s: frames at 0, 8, ..., 64.
foreach(frame 000001 000005 000009)
  if(NOT EXISTS ${OUT_DIR}/frames/${frame}.png)
    message(FATAL_ERROR "frame ${frame}.png is missing")
  endif()
endforeach()
if(EXISTS ${OUT_DIR}/frames/000010.png)
  message(FATAL_ERROR "a frame past the end of the show")
endif()
# The "virtual-time" text chunk: keyword, a zero byte, then 32.000000 (s).
file(READ ${OUT_DIR}/frames/000005.png bytes HEX)
string(HEX "virtual-time" keyword)
string(HEX "32.000000" value)
string(FIND "${bytes}" "${keyword}00${value}" at)
if(at LESS 0)
  message(FATAL_ERROR "frame 5 has no virtual time 32.000000")
endif()
file(GLOB pngs ${OUT_DIR}/dumps/*.png)
file(GLOB texts ${OUT_DIR}/dumps/*.txt)
list(LENGTH pngs pngCount)
list(LENGTH texts textCount)
if(pngCount LESS 19 OR textCount LESS 30)
  message(FATAL_ERROR "dumps: ${pngCount} PNGs and ${textCount} texts")
endif()
file(REMOVE_RECURSE ${OUT_DIR})

# The core's sources, one list for the main build (core/CMakeLists.txt) and the fuzz
# project (fuzz/CMakeLists.txt).
set(SPOT_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Bitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ByteSink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileFailure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NumberText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageRender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReadBlobs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReadText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpotRaster.cpp
)

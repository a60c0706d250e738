# The settings file, the data file and the global options: plain data, no
# widgets. Included from mainwindow/CMakeLists.txt.
add_library(kaldro_settings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/appoptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/appoptions.h
  ${CMAKE_CURRENT_LIST_DIR}/settingsfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settingsfile.h
  ${CMAKE_CURRENT_LIST_DIR}/datafile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datafile.h)
target_include_directories(kaldro_settings PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kaldro_settings PUBLIC kaldro_engine Qt6::Core)

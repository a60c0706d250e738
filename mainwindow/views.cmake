# The File page, the work-list view with its status bar, and the window side
# of the step driver: the widgets the main window embeds.
file(GLOB KALDRO_VIEWS_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/mainwindow/filepage*.cpp ${CMAKE_SOURCE_DIR}/mainwindow/filepage*.h
  ${CMAKE_SOURCE_DIR}/mainwindow/worklistmodel*.cpp ${CMAKE_SOURCE_DIR}/mainwindow/worklistmodel*.h
  ${CMAKE_SOURCE_DIR}/mainwindow/worklistview*.cpp ${CMAKE_SOURCE_DIR}/mainwindow/worklistview*.h
  ${CMAKE_SOURCE_DIR}/mainwindow/captiontablemodel.cpp ${CMAKE_SOURCE_DIR}/mainwindow/captiontablemodel.h)
add_library(kaldro_views STATIC ${KALDRO_VIEWS_SOURCES})
set_target_properties(kaldro_views PROPERTIES AUTOMOC ON)
target_link_libraries(kaldro_views PUBLIC kaldro_engine_widgets Qt6::Widgets Qt6::DBus)

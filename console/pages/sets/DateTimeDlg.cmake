# The date and time dialog, a target of its own beside the SET page's.
add_library(kal_datetimedlg STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DateTimeDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DateTimeDlg.h)
target_include_directories(kal_datetimedlg PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kal_datetimedlg PUBLIC Qt6::Widgets)

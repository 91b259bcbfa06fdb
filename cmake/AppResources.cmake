# Lays out the application's working folder, <build>/app: every file under resources/ (styles,
# pictures, help pages, catalogue tree, shaders, sky boxes, render textures) is copied there when it
# changes, and the translation is compiled from its .ts source. The artwork sources (resources/art)
# and the translation sources stay behind.

set(_app_dir "${PROJECT_BINARY_DIR}/app")
set(_res_dir "${PROJECT_SOURCE_DIR}/resources")

file(GLOB_RECURSE _res_files CONFIGURE_DEPENDS RELATIVE "${_res_dir}" "${_res_dir}/*")
list(FILTER _res_files EXCLUDE REGEX "^(art|translations)/")

set(_app_outputs "")
foreach(_rel IN LISTS _res_files)
  set(_out "${_app_dir}/${_rel}")
  add_custom_command(OUTPUT "${_out}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_res_dir}/${_rel}" "${_out}"
    DEPENDS "${_res_dir}/${_rel}"
    VERBATIM)
  list(APPEND _app_outputs "${_out}")
endforeach()

# The translation: ./WendmoorSample.qm in the working folder.
set(_ts "${_res_dir}/translations/WendmoorSample.ts")
set(_qm "${_app_dir}/WendmoorSample.qm")
add_custom_command(OUTPUT "${_qm}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_app_dir}"
  COMMAND Qt6::lrelease -silent "${_ts}" -qm "${_qm}"
  DEPENDS "${_ts}"
  VERBATIM)
list(APPEND _app_outputs "${_qm}")

add_custom_target(wendmoor_app_resources ALL DEPENDS ${_app_outputs})
if(TARGET WendmoorDesign)
  add_dependencies(WendmoorDesign wendmoor_app_resources)
endif()

# The run script's screen grabber (tools/run-app.sh saves a picture of the window with it).
add_executable(wendmoor-screengrab "${PROJECT_SOURCE_DIR}/tools/screengrab/ScreenGrab.cpp")
target_link_libraries(wendmoor-screengrab PRIVATE Qt6::Gui)
wendmoor_target_defaults(wendmoor-screengrab)
set_target_properties(wendmoor-screengrab PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/tools")

# The browser edition's build tools, built for this machine in a build of
# their own (the page's build makes WebAssembly): the art encoders that the
# programs' stored screens are made with, the font table maker, the
# screenshot tool and the expectation maker for the page's tests. Each is an imported executable of
# the name the rest of the build knows it by.
include(ExternalProject)
set(web_host_dir ${CMAKE_BINARY_DIR}/host)
set(web_host_tools
  cellimage tools/cellimage/cellimage
  crunch tools/crunch/crunch
  web_font tools/web/web_font
  web_expect tools/web/web_expect
  record tools/record/record)
set(web_host_names)
set(web_host_files)
while(web_host_tools)
  list(POP_FRONT web_host_tools name path)
  list(APPEND web_host_names ${name})
  list(APPEND web_host_files ${web_host_dir}/${path})
  add_executable(${name} IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${web_host_dir}/${path})
endwhile()
ExternalProject_Add(web_host
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${web_host_dir}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${web_host_dir} --target ${web_host_names} -j 8
  BUILD_BYPRODUCTS ${web_host_files}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)

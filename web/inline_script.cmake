# Writes the page with its scripts inside it: each <script src="NAME">
# element of the html replaced by that script's text, so that the page is
# one file and its scripts arrive with it, while the module is on its way.
#   cmake -DPAGE=index.html "-DSCRIPTS=a.js;b.js" -DOUT=page/index.html -P inline_script.cmake
file(READ ${PAGE} page)
foreach(script_file IN LISTS SCRIPTS)
  file(READ ${script_file} script)
  get_filename_component(script_name ${script_file} NAME)
  set(element "<script src=\"${script_name}\"></script>")
  string(FIND "${page}" "${element}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PAGE} has no ${element}")
  endif()
  string(FIND "${script}" "</script" closes)
  if(NOT closes EQUAL -1)
    message(FATAL_ERROR "${script_file} holds </script, which would end it inside the page")
  endif()
  string(REPLACE "${element}" "<script>\n${script}</script>" page "${page}")
endforeach()
file(WRITE ${OUT} "${page}")

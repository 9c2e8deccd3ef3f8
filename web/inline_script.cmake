# Writes the page with its script inside it: the html's <script src="NAME">
# element replaced by the script's text, so that the page is one file and
# its script arrives with it, while the programs' modules are on their way.
#   cmake -DPAGE=index.html -DSCRIPT=pc_page.js -DOUT=page/index.html -P inline_script.cmake
file(READ ${PAGE} page)
file(READ ${SCRIPT} script)
get_filename_component(script_name ${SCRIPT} NAME)
set(element "<script src=\"${script_name}\"></script>")
string(FIND "${page}" "${element}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no ${element}")
endif()
string(FIND "${script}" "</script" closes)
if(NOT closes EQUAL -1)
  message(FATAL_ERROR "${SCRIPT} holds </script, which would end it inside the page")
endif()
string(REPLACE "${element}" "<script>\n${script}</script>" page "${page}")
file(WRITE ${OUT} "${page}")

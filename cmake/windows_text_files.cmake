# The text files of the Windows zip, with CR LF line ends as Windows' own
# tools (Notepad before Windows 10, the Command Prompt's `type`, some
# editors) need: CR LF copies of the source tree's documents, header and
# example, and the zip's own README, made from docs/windows_zip/README.md.in
# with the section "What the program takes" of README.md, so that it never
# tells another story. Remade whenever one of them changes.
#
#   vorx_windows_text(SOURCE OUTPUT_VARIABLE)   a CR LF copy of a source file
#   vorx_windows_readme(OUTPUT_VARIABLE)         the zip's README.md
set(VORX_WINDOWS_TEXT_DIR ${CMAKE_BINARY_DIR}/windows_text)

function(vorx_write_crlf path content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${path} "${content}")
endfunction()

function(vorx_windows_text source output_variable)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
  file(READ ${PROJECT_SOURCE_DIR}/${source} content)
  set(copy ${VORX_WINDOWS_TEXT_DIR}/${source})
  vorx_write_crlf(${copy} "${content}")
  set(${output_variable} ${copy} PARENT_SCOPE)
endfunction()

function(vorx_windows_readme output_variable)
  set(template ${PROJECT_SOURCE_DIR}/docs/windows_zip/README.md.in)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${template} ${PROJECT_SOURCE_DIR}/README.md)
  file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
  string(FIND "${readme}" "\n## What the program takes\n" start)
  if(start LESS 0)
    message(FATAL_ERROR "README.md has no section \"What the program takes\" for the Windows zip's README")
  endif()
  string(SUBSTRING "${readme}" ${start} -1 section)
  string(LENGTH "\n## What the program takes\n" heading)
  string(SUBSTRING "${section}" ${heading} -1 section)
  string(FIND "${section}" "\n## " end)
  if(end GREATER_EQUAL 0)
    string(SUBSTRING "${section}" 0 ${end} section)
  endif()
  string(STRIP "${section}" VORX_WHAT_IT_TAKES)
  file(READ ${template} content)
  string(CONFIGURE "${content}" content @ONLY)
  set(copy ${VORX_WINDOWS_TEXT_DIR}/README.md)
  vorx_write_crlf(${copy} "${content}")
  set(${output_variable} ${copy} PARENT_SCOPE)
endfunction()

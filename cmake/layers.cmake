# The folders are libraries in layers, each using only those below it. A
# layer's headers are visible only to the targets that link it: its include
# root holds its own folder alone (a link to it), so an include that runs
# upward or sideways does not compile.
#
# tolvane_layer(TARGET FOLDER): FOLDER (the current source directory, as
# includes name it: "engine", "ui/workspace") becomes TARGET's public include.
function(tolvane_layer target folder)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# Copies the native libraries into the jar's resource folder and writes the
# index the loader reads: the version, then per platform folder the SHA-256
# and file name of its library.
#   OUT      the resource folder (.../networkinfo/natives), made anew
#   VERSION  the release version
#   NATIVES  entries "platform-folder=path", separated by '|'
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
string(REPLACE "|" ";" entries "${NATIVES}")
list(SORT entries)
set(index "# The libraries in this jar: platform folder = SHA-256 and file name.\n")
string(APPEND index "version=${VERSION}\n")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "^([a-z0-9_-]+)=(.+)$" matched "${entry}")
  if(NOT matched)
    message(FATAL_ERROR "bad natives entry '${entry}': want platform-folder=path")
  endif()
  set(folder ${CMAKE_MATCH_1})
  set(path ${CMAKE_MATCH_2})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "natives entry ${folder}: no file ${path}")
  endif()
  get_filename_component(name ${path} NAME)
  file(SHA256 ${path} sha)
  file(COPY ${path} DESTINATION ${OUT}/${folder})
  string(APPEND index "${folder}=${sha} ${name}\n")
endforeach()
file(WRITE ${OUT}/index.properties "${index}")

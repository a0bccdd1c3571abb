# SPDX-License-Identifier: Apache-2.0
# Copies the native libraries into the jar's resource folder and writes the
# index: the version, then per platform folder the SHA-256 and file name of
# its library. The index is written twice: as index.properties for tools that
# unpack the jar, and as the source of the class NativeIndex, which the loader
# reads, so that a warm start needs neither a resource lookup nor a parse.
#   OUT      the resource folder (.../networkinfo/natives), made anew
#   GEN      the folder that receives NativeIndex.java
#   VERSION  the release version
#   NATIVES  entries "platform-folder=path", separated by '|'
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
string(REPLACE "|" ";" entries "${NATIVES}")
list(SORT entries)
set(index "# The libraries in this jar: platform folder = SHA-256 and file name.\n")
string(APPEND index "version=${VERSION}\n")
set(java_entries "")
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
  if(NOT name MATCHES "^[A-Za-z0-9_-][A-Za-z0-9._-]*$")
    message(FATAL_ERROR "natives entry ${folder}: file name '${name}' is not plain")
  endif()
  file(SHA256 ${path} sha)
  file(COPY ${path} DESTINATION ${OUT}/${folder})
  string(APPEND index "${folder}=${sha} ${name}\n")
  string(APPEND java_entries "            \"${folder}\", \"${sha}\", \"${name}\",\n")
endforeach()
file(WRITE ${OUT}/index.properties "${index}")
if(NOT VERSION MATCHES "^[A-Za-z0-9.+_-]+$")
  message(FATAL_ERROR "version '${VERSION}' is not plain")
endif()
# Methods rather than constants: a constant would be copied into the classes
# that use it, and the test jar swaps this class alone.
file(MAKE_DIRECTORY ${GEN}/net/orvek/vesk_orla/networkinfo)
file(WRITE ${GEN}/net/orvek/vesk_orla/networkinfo/NativeIndex.java
"package net.orvek.vesk_orla.networkinfo;

/** The libraries this jar carries; written by the build from those files. */
final class NativeIndex {
    private NativeIndex() {
    }

    static String version() {
        return \"${VERSION}\";
    }

    /** Platform folder, SHA-256 and file name of each library, in threes. */
    static String[] entries() {
        return new String[] {
${java_entries}        };
    }
}
")

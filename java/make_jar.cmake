# SPDX-License-Identifier: Apache-2.0
# Packs every file under ROOT into the jar JAR with the jar tool JAR_TOOL,
# with the manifest entries in MANIFEST when given, and the file LICENSE,
# when given, as META-INF/LICENSE. MAIN_CLASS, when given, goes into the
# manifest and into the module descriptor as well, so that both `java -jar`
# and `java -p JAR -m MODULE` start it.
# Entries are named in sorted order and stamped with DATE, so the archive
# does not depend on directory order or build time.
file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/*)
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "nothing to pack under ${ROOT}")
endif()
set(args)
foreach(f IN LISTS files)
  list(APPEND args -C ${ROOT} ${f})
endforeach()
if(LICENSE)
  # The jar tool names an entry by its path under -C, so it gets a folder of its own.
  set(meta ${JAR}.meta)
  file(REMOVE_RECURSE ${meta})
  file(MAKE_DIRECTORY ${meta}/META-INF)
  configure_file(${LICENSE} ${meta}/META-INF/LICENSE COPYONLY)
  list(APPEND args -C ${meta} META-INF/LICENSE)
endif()
set(manifest_args)
if(MANIFEST)
  set(manifest_args --manifest ${MANIFEST})
endif()
if(MAIN_CLASS)
  list(APPEND manifest_args --main-class ${MAIN_CLASS})
endif()
file(REMOVE ${JAR})
execute_process(
  COMMAND ${JAR_TOOL} --create --file ${JAR} --date ${DATE} ${manifest_args} ${args}
  RESULT_VARIABLE status)
if(LICENSE)
  file(REMOVE_RECURSE ${meta})
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "jar failed for ${JAR}: ${status}")
endif()

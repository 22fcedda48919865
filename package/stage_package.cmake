# SPDX-License-Identifier: MIT
# Run by CPack once the files to package are in its staging directory:
# compresses the manual pages and NEWS, and adds the copyright file, the
# changelog and (while there is one entry) the lintian override, as
# Debian's policy lays them out.
set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB_RECURSE manual_pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[0-9]")
set(doc_dir "${usr}/share/doc/tintwave")
foreach(file ${manual_pages} "${doc_dir}/NEWS")
  execute_process(COMMAND gzip -9 -n -f "${file}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot compress ${file}")
  endif()
endforeach()
file(MAKE_DIRECTORY "${doc_dir}")
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY "${CPACK_TINTWAVE_PACKAGE_DOCS}/copyright" DESTINATION "${doc_dir}" FILE_PERMISSIONS ${readable})
execute_process(COMMAND gzip -9 -n -c "${CPACK_TINTWAVE_PACKAGE_DOCS}/changelog.Debian"
                OUTPUT_FILE "${doc_dir}/changelog.Debian.gz" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot compress the changelog")
endif()
if(EXISTS "${CPACK_TINTWAVE_PACKAGE_DOCS}/lintian-overrides")
  file(MAKE_DIRECTORY "${usr}/share/lintian/overrides")
  file(COPY_FILE "${CPACK_TINTWAVE_PACKAGE_DOCS}/lintian-overrides" "${usr}/share/lintian/overrides/tintwave")
  file(CHMOD "${usr}/share/lintian/overrides/tintwave" PERMISSIONS ${readable})
endif()

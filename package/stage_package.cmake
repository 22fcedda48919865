# SPDX-License-Identifier: MIT
# Run by CPack once the files to package are in its staging directory:
# compresses the manual pages and adds the copyright note and the
# changelog, as Debian's policy lays them out.
file(GLOB_RECURSE manual_pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[0-9]")
foreach(page ${manual_pages})
  execute_process(COMMAND gzip -9 -n -f "${page}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot compress ${page}")
  endif()
endforeach()
set(doc_dir "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/tintwave")
file(MAKE_DIRECTORY "${doc_dir}")
file(COPY "${CPACK_TINTWAVE_PACKAGE_DOCS}/copyright" DESTINATION "${doc_dir}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND gzip -9 -n -c "${CPACK_TINTWAVE_PACKAGE_DOCS}/changelog.Debian"
                OUTPUT_FILE "${doc_dir}/changelog.Debian.gz" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot compress the changelog")
endif()

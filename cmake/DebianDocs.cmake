# Run by CPack on the staged tree before it is packed: what Debian's policy
# asks of a package beyond what `make install` puts in place.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
    if(IS_DIRECTORY "${path}" AND path MATCHES "/usr/share/doc/quillora$")
        # The licence as the copyright file; a changelog of the release,
        # compressed, as a native package's.
        file(COPY_FILE "${CPACK_QUILLORA_SOURCE_DIR}/LICENSE" "${path}/copyright")
        string(TIMESTAMP now "%a, %d %b %Y %H:%M:%S +0000" UTC)
        file(WRITE "${path}/changelog"
             "quillora (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
             "  * Release ${CPACK_PACKAGE_VERSION}.\n\n"
             " -- ${CPACK_PACKAGE_CONTACT}  ${now}\n")
        execute_process(COMMAND gzip -9n "${path}/changelog" COMMAND_ERROR_IS_FATAL ANY)
        file(REMOVE "${path}/LICENSE")
    elseif(path MATCHES "/usr/share/man/.*\\.[1-9]$")
        execute_process(COMMAND gzip -9n "${path}" COMMAND_ERROR_IS_FATAL ANY)
    elseif(IS_DIRECTORY "${path}" AND path MATCHES "/usr/share/zsh/site-functions$")
        # Debian's zsh looks for packaged completions in vendor-completions.
        get_filename_component(zsh "${path}" DIRECTORY)
        file(RENAME "${path}" "${zsh}/vendor-completions")
    endif()
endforeach()

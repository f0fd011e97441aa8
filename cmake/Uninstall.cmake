# cmake -P Uninstall.cmake MANIFEST: removes the files the last install put in
# place (CMake lists them in install_manifest.txt, without DESTDIR, which is
# taken from the environment as the install took it), then the folders of
# the program's own that are left empty.
set(manifest ${CMAKE_ARGV3})
if(NOT manifest OR NOT EXISTS "${manifest}")
    message(FATAL_ERROR "No install manifest at '${manifest}': nothing installed there by make install (give the PREFIX and DESTDIR it had)")
endif()
file(STRINGS "${manifest}" files)
set(dirs "")
foreach(f IN LISTS files)
    set(f "$ENV{DESTDIR}${f}")
    if(EXISTS "${f}" OR IS_SYMLINK "${f}")
        file(REMOVE "${f}")
        message(STATUS "Removed ${f}")
    endif()
    get_filename_component(d "${f}" DIRECTORY)
    list(APPEND dirs "${d}")
endforeach()
file(REMOVE "${manifest}")
get_filename_component(d "${manifest}" DIRECTORY)
list(APPEND dirs "${d}")
# Only folders named for the program (share/quillora, share/doc/quillora):
# shared ones (bin, man1, ...) stay. The deepest go first.
list(REMOVE_DUPLICATES dirs)
list(SORT dirs ORDER DESCENDING)
foreach(d IN LISTS dirs)
    if(d MATCHES "/quillora(/|$)" AND IS_DIRECTORY "${d}")
        file(GLOB left "${d}/*")
        if(NOT left)
            file(REMOVE_RECURSE "${d}")
        endif()
    endif()
endforeach()

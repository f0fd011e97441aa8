# Writes the header that names the build of the tool and its modules
# (cli/modules/boundary.h): a hash of the headers whose types cross between
# them, and of what else makes their layout (the compiler, its flags). Run
# by the build whenever one of those headers changes; the header is
# rewritten only when the hash changes.
#   cmake -DOUT=header -DLIST=file-of-headers -DROOT=source-dir -DSALT=text -P ModuleBuild.cmake
file(STRINGS "${LIST}" headers)
set(text "${SALT}\n")
foreach(h ${headers})
    file(SHA256 "${h}" sum)
    file(RELATIVE_PATH name "${ROOT}" "${h}")
    string(APPEND text "${name} ${sum}\n")
endforeach()
string(SHA256 build "${text}")
string(SUBSTRING "${build}" 0 20 build)
file(CONFIGURE OUTPUT "${OUT}" CONTENT "// Made by cmake/ModuleBuild.cmake: the build of the tool and its modules.
#pragma once
#ifndef QODDS_MODULE_BUILD
#define QODDS_MODULE_BUILD \"${build}\"
#endif
" @ONLY)

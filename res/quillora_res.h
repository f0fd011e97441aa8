// The program's resource module: its two dialog templates, string 101 and the
// icon.
#pragma once

#include "winplat/base/resource.h"

namespace quillora {

const winplat::ResourceModule& ProgramResources();

}  // namespace quillora

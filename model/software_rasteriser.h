// Whether the current context draws with Mesa's software rasteriser
// (llvmpipe or softpipe), which some choices serve differently: it reads
// client memory as fast as its own, and its anisotropic texture lookups can
// run for minutes. [GL thread] Needs a context current.
#pragma once

namespace pl {

bool softwareRasteriser();

}  // namespace pl

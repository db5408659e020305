/*
 * Forms the OnAction text that ties a button to its add-in.
 */
#include "host/addin.h"

namespace qz::host {

std::string OnActionFor(const std::string& prog_id) { return "!<" + prog_id + ">"; }

}  // namespace qz::host

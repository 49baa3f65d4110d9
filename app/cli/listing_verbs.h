// The member printouts of canalix-cli: the member listing, the address pages,
// the mail merge and the SEPA mandate, without a window.
#pragma once

#include "cli_verbs.h"

namespace canalix::cli {

// members-list DIR --layout N OUT.pdf [--members N,N...]: the member listing
// of layout N (1 votes sheet, 2 chosen columns, 3 two lines) with the options
// kept in the configuration, written to OUT.pdf.
int membersListVerb(const Args& args);

// labels DIR OUT.pdf [--members N,N...] [--remite]: one address page per member.
int labelsVerb(const Args& args);

}  // namespace canalix::cli

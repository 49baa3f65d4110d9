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

// merge DIR TEMPLATE OUTDIR [--members N,N...] [--one-document]: the letters
// of the mail merge written to OUTDIR, one per member or all in one document.
int mergeVerb(const Args& args);

// mandate DIR MEMBER OUT.pdf: the SEPA mandate of member number MEMBER with
// its stored SEPA data, filled into DIR/SEPA.PDF by pdftk and written to OUT.pdf.
int mandateVerb(const Args& args);

}  // namespace canalix::cli

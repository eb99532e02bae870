#pragma once

class Session;

namespace zuli_hookup {

// Connects the suite link to the session. The suite link is not part of this
// build yet: the hook-up has nothing to connect and no tab is ever asked for.
void hookUpZuli(Session* session);

}  // namespace zuli_hookup

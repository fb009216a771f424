#pragma once

struct pa_proplist;

namespace vestrana {

// The properties the audio server's mixers show for this app: its name, the
// launcher's id and its icon. Every connection of ours carries them, and the
// server hands them on to each of its streams. The caller frees the list.
pa_proplist *newAppProplist();

// A stream's own: its role (what policy modules such as role-cork act on) and
// what it says it plays. The caller frees the list.
pa_proplist *newStreamProplist(const char *role, const char *mediaName);

} // namespace vestrana

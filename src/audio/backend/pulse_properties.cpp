/*
 * Builds the property lists the audio server shows for this app: the connection's list holds its
 * name, id and icon, and a stream's list adds a role and a media name.
 */
#include "audio/backend/pulse_properties.h"

#include <pulse/proplist.h>

namespace vestrana {

pa_proplist *newAppProplist()
{
    pa_proplist *props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Vestrana");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "ro.vestrana.Vestrana");
    // The launcher entry's Icon=.
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "ro.vestrana.Vestrana");
    return props;
}

pa_proplist *newStreamProplist(const char *role, const char *mediaName)
{
    // Starts from the app's list, so the stream's own list carries the app's properties too.
    pa_proplist *props = newAppProplist();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, role);
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, mediaName);
    return props;
}

} // namespace vestrana

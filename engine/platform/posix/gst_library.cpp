// Binds the GStreamer entries the players and cameras use.
#if defined(ZQ_HAVE_GSTREAMER)

#include "engine/platform/posix/gst_library.h"

#include <cstddef>
#include <cstring>

#include "foundation/assert.h"
#include "foundation/system/system.h"

namespace {

// One symbol to look up, and the byte offset in QVGstEntries at which QVGstBind stores its
// address.
struct Entry {
    const char* name;
    size_t offset;
};

// One name serves as both symbol and member, so a name that is not a member does not compile.
#define QV_GST_ENTRY(name) \
    { #name, offsetof(QVGstEntries, name) }
// Each member of QVGstEntries needs a row: one without it would stay null while QVGstBind still
// reports success. The last row is written out because its symbol starts with an underscore and
// its member does not.
constexpr Entry kEntries[] = {
    QV_GST_ENTRY(g_error_free),
    QV_GST_ENTRY(g_free),
    QV_GST_ENTRY(g_list_free_full),
    QV_GST_ENTRY(g_object_get),
    QV_GST_ENTRY(g_object_set),
    QV_GST_ENTRY(g_signal_emit_by_name),
    QV_GST_ENTRY(g_usleep),
    QV_GST_ENTRY(gst_bin_add),
    QV_GST_ENTRY(gst_buffer_map),
    QV_GST_ENTRY(gst_buffer_unmap),
    QV_GST_ENTRY(gst_bus_pop_filtered),
    QV_GST_ENTRY(gst_bus_set_flushing),
    QV_GST_ENTRY(gst_bus_timed_pop_filtered),
    QV_GST_ENTRY(gst_caps_from_string),
    QV_GST_ENTRY(gst_caps_get_size),
    QV_GST_ENTRY(gst_caps_get_structure),
    QV_GST_ENTRY(gst_caps_new_simple),
    QV_GST_ENTRY(gst_device_create_element),
    QV_GST_ENTRY(gst_device_get_caps),
    QV_GST_ENTRY(gst_device_get_display_name),
    QV_GST_ENTRY(gst_device_get_properties),
    QV_GST_ENTRY(gst_device_monitor_add_filter),
    QV_GST_ENTRY(gst_device_monitor_get_devices),
    QV_GST_ENTRY(gst_device_monitor_new),
    QV_GST_ENTRY(gst_element_factory_find),
    QV_GST_ENTRY(gst_element_factory_make),
    QV_GST_ENTRY(gst_element_get_bus),
    QV_GST_ENTRY(gst_element_get_state),
    QV_GST_ENTRY(gst_element_link),
    QV_GST_ENTRY(gst_element_link_many),
    QV_GST_ENTRY(gst_element_query_duration),
    QV_GST_ENTRY(gst_element_query_position),
    QV_GST_ENTRY(gst_element_seek),
    QV_GST_ENTRY(gst_element_send_event),
    QV_GST_ENTRY(gst_element_set_state),
    QV_GST_ENTRY(gst_event_new_eos),
    QV_GST_ENTRY(gst_event_new_step),
    QV_GST_ENTRY(gst_filename_to_uri),
    QV_GST_ENTRY(gst_init_check),
    QV_GST_ENTRY(gst_mini_object_unref),
    QV_GST_ENTRY(gst_object_get_name),
    QV_GST_ENTRY(gst_object_ref),
    QV_GST_ENTRY(gst_object_ref_sink),
    QV_GST_ENTRY(gst_object_unref),
    QV_GST_ENTRY(gst_pad_get_current_caps),
    QV_GST_ENTRY(gst_parse_bin_from_description),
    QV_GST_ENTRY(gst_pipeline_new),
    QV_GST_ENTRY(gst_sample_get_buffer),
    QV_GST_ENTRY(gst_sample_get_caps),
    QV_GST_ENTRY(gst_structure_free),
    QV_GST_ENTRY(gst_structure_get_fraction),
    QV_GST_ENTRY(gst_structure_get_int),
    QV_GST_ENTRY(gst_structure_get_string),
    QV_GST_ENTRY(gst_uri_is_valid),
    QV_GST_ENTRY(gst_util_set_object_arg),
    {"_gst_fraction_type", offsetof(QVGstEntries, gst_fraction_type)},
};
#undef QV_GST_ENTRY

QVGstEntries sEntries = {};
// 0 not tried, 1 bound, -1 missing.
int sState = 0;

}  // namespace

const QVGstEntries* QVGstBind() {
    if (sState == 0) {
        // Marked as missing before the attempt, so each early return below leaves the failure
        // recorded and later calls answer null without loading again.
        sState = -1;
        const char* reason = nullptr;
        // GLib and GObject come with it, and its handle finds their entries too.
        void* library = QVSSystemLibraryOpen("libgstreamer-1.0.so.0", reason);
        if (library == nullptr) return nullptr;
        // Filled apart from sEntries: one missing symbol gives up the whole binding, and no
        // half-filled table is published.
        QVGstEntries entries = {};
        for (const Entry& entry : kEntries) {
            void* address = QVSSystemLibraryLookup(library, entry.name);
            if (address == nullptr) return nullptr;
            // Copying the bytes of the address suits each slot whatever its pointer type. The
            // second row, g_free, lands at offset 8 where pointers take 8 bytes. For
            // gst_fraction_type the address is that of the library's variable, so its value is
            // read through the pointer.
            std::memcpy(reinterpret_cast<char*>(&entries) + entry.offset, &address, sizeof address);
        }
        sEntries = entries;
        sState = 1;
    }
    return sState == 1 ? &sEntries : nullptr;
}

const QVGstEntries& QVGst() {
    // Until QVGstBind has succeeded, each entry is null.
    QV_ASSERT(sState == 1);
    return sEntries;
}

#endif

// The GStreamer and GLib entry points the players and cameras call, bound from the libraries
// when the first player or camera starts them: a program that plays nothing does not load
// GStreamer and the dozen libraries it brings at its start. Shared by those files only.
#pragma once

#if defined(ZQ_HAVE_GSTREAMER)

// The casts stay plain: checked ones would call the libraries' type functions.
#if !defined(G_DISABLE_CAST_CHECKS)
#define G_DISABLE_CAST_CHECKS
#endif
#include <gst/gst.h>

struct QVGstEntries {
    decltype(&::g_error_free) g_error_free;
    decltype(&::g_free) g_free;
    decltype(&::g_list_free_full) g_list_free_full;
    decltype(&::g_object_get) g_object_get;
    decltype(&::g_object_set) g_object_set;
    decltype(&::g_signal_emit_by_name) g_signal_emit_by_name;
    decltype(&::g_usleep) g_usleep;
    decltype(&::gst_bin_add) gst_bin_add;
    decltype(&::gst_buffer_map) gst_buffer_map;
    decltype(&::gst_buffer_unmap) gst_buffer_unmap;
    decltype(&::gst_bus_pop_filtered) gst_bus_pop_filtered;
    decltype(&::gst_bus_set_flushing) gst_bus_set_flushing;
    decltype(&::gst_bus_timed_pop_filtered) gst_bus_timed_pop_filtered;
    decltype(&::gst_caps_from_string) gst_caps_from_string;
    decltype(&::gst_caps_get_size) gst_caps_get_size;
    decltype(&::gst_caps_get_structure) gst_caps_get_structure;
    decltype(&::gst_caps_new_simple) gst_caps_new_simple;
    decltype(&::gst_device_create_element) gst_device_create_element;
    decltype(&::gst_device_get_caps) gst_device_get_caps;
    decltype(&::gst_device_get_display_name) gst_device_get_display_name;
    decltype(&::gst_device_get_properties) gst_device_get_properties;
    decltype(&::gst_device_monitor_add_filter) gst_device_monitor_add_filter;
    decltype(&::gst_device_monitor_get_devices) gst_device_monitor_get_devices;
    decltype(&::gst_device_monitor_new) gst_device_monitor_new;
    decltype(&::gst_element_factory_find) gst_element_factory_find;
    decltype(&::gst_element_factory_make) gst_element_factory_make;
    decltype(&::gst_element_get_bus) gst_element_get_bus;
    decltype(&::gst_element_get_state) gst_element_get_state;
    decltype(&::gst_element_link) gst_element_link;
    decltype(&::gst_element_link_many) gst_element_link_many;
    decltype(&::gst_element_query_duration) gst_element_query_duration;
    decltype(&::gst_element_query_position) gst_element_query_position;
    decltype(&::gst_element_seek) gst_element_seek;
    decltype(&::gst_element_send_event) gst_element_send_event;
    decltype(&::gst_element_set_state) gst_element_set_state;
    decltype(&::gst_event_new_eos) gst_event_new_eos;
    decltype(&::gst_event_new_step) gst_event_new_step;
    decltype(&::gst_filename_to_uri) gst_filename_to_uri;
    decltype(&::gst_init_check) gst_init_check;
    decltype(&::gst_mini_object_unref) gst_mini_object_unref;
    decltype(&::gst_object_get_name) gst_object_get_name;
    decltype(&::gst_object_ref) gst_object_ref;
    decltype(&::gst_object_ref_sink) gst_object_ref_sink;
    decltype(&::gst_object_unref) gst_object_unref;
    decltype(&::gst_pad_get_current_caps) gst_pad_get_current_caps;
    decltype(&::gst_parse_bin_from_description) gst_parse_bin_from_description;
    decltype(&::gst_pipeline_new) gst_pipeline_new;
    decltype(&::gst_sample_get_buffer) gst_sample_get_buffer;
    decltype(&::gst_sample_get_caps) gst_sample_get_caps;
    decltype(&::gst_structure_free) gst_structure_free;
    decltype(&::gst_structure_get_fraction) gst_structure_get_fraction;
    decltype(&::gst_structure_get_int) gst_structure_get_int;
    decltype(&::gst_structure_get_string) gst_structure_get_string;
    decltype(&::gst_uri_is_valid) gst_uri_is_valid;
    decltype(&::gst_util_set_object_arg) gst_util_set_object_arg;
    // GStreamer's type of fractions, a variable of the library.
    GType* gst_fraction_type;
};

// The entries once GStreamer is loaded and has them all; none otherwise (tried once).
const QVGstEntries* QVGstBind();

// The bound entries; only after QVGstBind answered them.
const QVGstEntries& QVGst();

// What the library's inline releases do, through the bound entry.
inline void QVGstUnref(void* object) {
    QVGst().gst_mini_object_unref(static_cast<GstMiniObject*>(object));
}

#endif

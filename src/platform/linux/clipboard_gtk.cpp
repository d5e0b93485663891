#include "platform/linux/clipboard_gtk.h"

#include "base/c_handle.h"
#include "platform/linux/main_loop.h"

#include <gtk/gtk.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace voxlet::platform {

namespace {

Sentence not_written() {
    return fail("Could not access the clipboard. Your text is still available in the app.");
}

// Takes the CLIPBOARD selection with `text` as every text target. On the user-interface thread.
bool own_clipboard(const std::string& text) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (clipboard == nullptr) {
        return false;
    }
    const base::CHandle<GtkTargetList, &gtk_target_list_unref> list(
        gtk_target_list_new(nullptr, 0));
    gtk_target_list_add_text_targets(list.get(), 0);
    int count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list.get(), &count);
    auto owned = std::make_unique<std::string>(text);
    const gboolean taken = gtk_clipboard_set_with_data(
        clipboard, targets, static_cast<guint>(count),
        [](GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
            const auto* value = static_cast<const std::string*>(data);
            gtk_selection_data_set_text(selection, value->c_str(),
                                        static_cast<gint>(value->size()));
        },
        [](GtkClipboard*, gpointer data) { delete static_cast<std::string*>(data); }, owned.get());
    gtk_target_table_free(targets, count);
    if (taken == FALSE) {
        return false; // GTK did not take the text, so it stays ours to free
    }
    (void)owned.release(); // the clipboard frees it when another owner takes over
    // Lets a clipboard manager keep the text after the program ends.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return true;
}

// A write posted to the user-interface thread; a waiter that gave up cancels it.
struct PostedWrite {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<bool> written;
    bool abandoned = false;
};

} // namespace

Status GtkTextClipboard::set_text(const std::string& text) {
    if (g_main_context_is_owner(g_main_context_default()) != FALSE) {
        return own_clipboard(text) ? Status{} : Status(not_written());
    }
    auto write = std::make_shared<PostedWrite>();
    if (!post_to_main_loop([write, text] {
            const std::lock_guard lock(write->mutex);
            if (write->abandoned) {
                return;
            }
            write->written = own_clipboard(text);
            write->done.notify_all();
        })) {
        return not_written();
    }
    std::unique_lock lock(write->mutex);
    if (!write->done.wait_for(lock, m_wait_limit, [&] { return write->written.has_value(); })) {
        write->abandoned = true; // a late write would surprise the user
        return not_written();
    }
    return *write->written ? Status{} : Status(not_written());
}

} // namespace voxlet::platform

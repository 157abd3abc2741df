/*
 * Turns dialog requests from the page into non-blocking GTK dialogs and sends the user's choice
 * back through a callback. Command arguments are first flattened into one JSON object, then a
 * native file chooser or a message box is built from it and shown; the function returns at once
 * and the "response" handler answers later. What the handler needs lives in a small heap object
 * owned by the signal connection. When the host carries a script, no widget is created and the
 * answer is given before the function returns. Script dialogs of the web view follow the same two
 * paths.
 */
#include "platform/gtk_dialogs.h"

#include <cctype>
#include <filesystem>

namespace vardik_platform {
namespace {

using vardik_lib::Answer;
using vardik_lib::OrderedJson;
using Json = nlohmann::json;

// A missing key and a value that is not a string both give the fallback; an empty string that is
// present is kept.
std::string text_arg(const Json& args, const char* key, const std::string& fallback = {}) {
  const auto it = args.find(key);
  return (it != args.end() && it->is_string()) ? it->get<std::string>() : fallback;
}

// The page sends {options: {...}} (and {message, options} for message boxes); flat
// arguments are read as well.
Json options_of(const Json& args) {
  Json merged = args.is_object() ? args : Json::object();
  if (const auto it = merged.find("options"); it != merged.end() && it->is_object()) {
    // Copied before the erase, which would invalidate the iterator and the object it points to.
    const Json options = *it;
    merged.erase("options");
    // Nested values win over flat ones: {title: "A", options: {title: "B"}} becomes {title: "B"}.
    for (const auto& [key, value] : options.items()) merged[key] = value;
  }
  return merged;
}

// Only a JSON true counts; 1 or "true" reads as false.
bool bool_arg(const Json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

// "png" -> "*.[pP][nN][gG]": GTK matches patterns case-sensitively.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  // Unsigned, because std::isalpha is undefined for the negative values that bytes of UTF-8 text
  // can have as plain char.
  for (unsigned char c : extension) {
    if (std::isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(c));
      pattern += static_cast<char>(std::toupper(c));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[') {
      // Brackets make a glob character stand for itself: "a*" becomes "*.[aA][*]".
      pattern += '[';
      pattern += static_cast<char>(c);
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

// Filters are added in the order given. Malformed entries and extensions are skipped, so bad input
// never fails the dialog.
void add_filters(GtkFileChooser* chooser, const Json& args) {
  const auto filters = args.find("filters");
  if (filters == args.end() || !filters->is_array()) return;
  for (const Json& entry : *filters) {
    if (!entry.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_arg(entry, "name").c_str());
    if (const auto extensions = entry.find("extensions"); extensions != entry.end() && extensions->is_array()) {
      for (const Json& extension : *extensions) {
        if (!extension.is_string()) continue;
        const std::string text = extension.get<std::string>();
        // The lone star means every file. Sent through any_case_pattern it would become "*.[*]",
        // which matches only names ending in a literal ".*".
        if (text == "*") gtk_file_filter_add_pattern(filter, "*");
        else gtk_file_filter_add_pattern(filter, any_case_pattern(text).c_str());
      }
    }
    // The chooser takes over the filter's floating reference, so there is no unref here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void apply_default_path(GtkFileChooser* chooser, bool save, const std::string& default_path) {
  if (default_path.empty()) return;
  const std::filesystem::path path(default_path);
  std::error_code ec;
  if (!save) {
    // The error_code overload does not throw; a path that cannot be examined counts as a file
    // name.
    if (std::filesystem::is_directory(path, ec)) gtk_file_chooser_set_current_folder(chooser, path.c_str());
    else gtk_file_chooser_set_filename(chooser, path.c_str());
    return;
  }
  // When saving, "/home/a/note.md" gives the folder /home/a and the suggested name note.md; a bare
  // "note.md" sets only the name. The file need not exist yet, hence set_current_name below.
  if (path.has_parent_path() && path.is_absolute()) {
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  }
  gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
}

struct PendingFileDialog {
  Reply reply;
  bool multiple = false;
};

void on_file_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingFileDialog*>(data);
  // Stays null unless the user accepts, so the page sees a cancelled dialog as null, even when
  // several files could be chosen.
  OrderedJson answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    if (pending->multiple) {
      answer = OrderedJson::array();
      for (GSList* item = files; item; item = item->next) answer.push_back(static_cast<const char*>(item->data));
    } else if (files) {
      answer = static_cast<const char*>(files->data);
    }
    // The list and its strings belong to the caller; the answer already holds copies.
    g_slist_free_full(files, g_free);
  }
  // Moved out first, since `pending` may not be used once the dialog is released. The reply runs
  // last, when nothing here needs the dialog any more.
  Reply reply = std::move(pending->reply);
  g_object_unref(dialog);  // also frees `pending` through the closure's notify
  reply(Answer(std::move(answer)));
}

void file_dialog(const DialogHost& host, bool save, const Json& raw_args, Reply reply) {
  const Json args = options_of(raw_args);
  if (host.script) {
    reply(Answer(OrderedJson(host.script->take(save ? "save" : "open", args))));
    return;
  }
  // Both options apply to opening only; a save dialog ignores them and answers a single path or
  // null.
  const bool directory = !save && bool_arg(args, "directory");
  const bool multiple = !save && bool_arg(args, "multiple");
  const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = text_arg(args, "title", save ? "Save" : "Open");
  GtkFileChooserNative* native = gtk_file_chooser_native_new(title.c_str(), host.parent(), action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, args);
  apply_default_path(chooser, save, text_arg(args, "defaultPath"));
  // The connection's destroy notify deletes this. The reference to `native` is kept until the
  // response handler drops it, as nothing else here owns the dialog.
  auto* pending = new PendingFileDialog{std::move(reply), multiple};
  g_signal_connect_data(native, "response", G_CALLBACK(on_file_dialog_response), pending,
                        [](gpointer data, GClosure*) { delete static_cast<PendingFileDialog*>(data); },
                        GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

// This "kind" is the severity in the arguments, not the command name that message_dialog receives;
// unknown values show as information.
GtkMessageType message_type(const Json& args) {
  const std::string kind = text_arg(args, "kind", "info");
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

// kind: "message" (OK), "ask" (Yes/No), "confirm" (OK/Cancel); answers null or a boolean.
void message_dialog(const DialogHost& host, const std::string& kind, const Json& raw_args, Reply reply) {
  const Json args = options_of(raw_args);
  if (host.script) {
    if (kind == "message") {
      host.script->record(kind, args);
      reply(Answer(OrderedJson(nullptr)));
    } else {
      // Anything but a JSON true from the script, null included, answers false.
      reply(Answer(OrderedJson(host.script->take(kind, args) == Json(true))));
    }
    return;
  }
  const GtkButtonsType buttons = kind == "ask" ? GTK_BUTTONS_YES_NO : kind == "confirm" ? GTK_BUTTONS_OK_CANCEL
                                                                                        : GTK_BUTTONS_OK;
  // The text goes through "%s" so that a percent sign in it is shown and not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(host.parent(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             message_type(args), buttons, "%s", text_arg(args, "message").c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), text_arg(args, "title", "Vardik").c_str());
  struct Pending {
    Reply reply;
    bool answers_bool;
  };
  auto* pending = new Pending{std::move(reply), kind != "message"};
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        // Yes ends "ask" and OK ends "confirm"; No, Cancel and closing the box all count as false.
        const bool yes = response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK;
        Reply reply = std::move(p->reply);
        const bool answers_bool = p->answers_bool;
        // Destroying the box disconnects the handler and so frees `p`; both fields are taken out
        // beforehand.
        gtk_widget_destroy(GTK_WIDGET(d));
        reply(answers_bool ? Answer(OrderedJson(yes)) : Answer(OrderedJson(nullptr)));
      }),
      pending, [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
  gtk_widget_show(dialog);
}

}  // namespace

// Each handler holds its own copy of the host, but the script it points to must outlive the
// commands. The parent window is looked up when a dialog opens, not at registration.
void register_dialog_commands(HostCommands& commands, const DialogHost& host) {
  commands.add("dialog", "open", [host](const Json& args, Reply reply) { file_dialog(host, false, args, std::move(reply)); });
  commands.add("dialog", "save", [host](const Json& args, Reply reply) { file_dialog(host, true, args, std::move(reply)); });
  for (const char* kind : {"message", "ask", "confirm"}) {
    commands.add("dialog", kind, [host, kind = std::string(kind)](const Json& args, Reply reply) {
      message_dialog(host, kind, args, std::move(reply));
    });
  }
}

// Returns TRUE on both paths, which tells WebKit that the dialog is handled and keeps its built-in
// one from showing.
gboolean answer_script_dialog(WebKitScriptDialog* dialog, const DialogHost& host) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  const char* message = webkit_script_dialog_get_message(dialog);
  const Json request{{"message", message ? message : ""}};
  if (host.script) {
    switch (type) {
      case WEBKIT_SCRIPT_DIALOG_ALERT: host.script->record("alert", request); break;
      case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, host.script->take("page-confirm", request) == Json(true));
        break;
      case WEBKIT_SCRIPT_DIALOG_PROMPT: {
        const Json answer = host.script->take("page-prompt", request);
        // An answer that is not a string leaves the prompt's text unset.
        if (answer.is_string()) webkit_script_dialog_prompt_set_text(dialog, answer.get<std::string>().c_str());
        break;
      }
    }
    return TRUE;
  }
  const bool asks = type != WEBKIT_SCRIPT_DIALOG_ALERT;
  GtkWidget* box = gtk_message_dialog_new(host.parent(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          asks ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                          asks ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", message ? message : "");
  gtk_window_set_title(GTK_WINDOW(box), "Vardik");
  GtkWidget* entry = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(dialog));
    gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))), entry);
    gtk_widget_show(entry);
  }
  // The page waits until the box is answered; the main loop keeps running meanwhile.
  struct Pending {
    WebKitScriptDialog* dialog;
    GtkWidget* entry;
  };
  // The extra reference keeps the script dialog open after this signal handler returns; the
  // response handler closes it and gives the reference back.
  auto* pending = new Pending{webkit_script_dialog_ref(dialog), entry};
  g_signal_connect_data(
      box, "response",
      G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        const bool ok = response == GTK_RESPONSE_OK;
        switch (webkit_script_dialog_get_dialog_type(p->dialog)) {
          case WEBKIT_SCRIPT_DIALOG_CONFIRM:
          case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: webkit_script_dialog_confirm_set_confirmed(p->dialog, ok); break;
          case WEBKIT_SCRIPT_DIALOG_PROMPT:
            // The text belongs to the entry, so it is read before the box is destroyed. Null on
            // cancel differs from an empty string, which is a valid answer.
            webkit_script_dialog_prompt_set_text(p->dialog, ok ? gtk_entry_get_text(GTK_ENTRY(p->entry)) : nullptr);
            break;
          case WEBKIT_SCRIPT_DIALOG_ALERT: break;
        }
        // Closing lets the page go on, so the result has to be set before this.
        webkit_script_dialog_close(p->dialog);
        webkit_script_dialog_unref(p->dialog);
        p->dialog = nullptr;
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      pending, [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
  gtk_widget_show(box);
  return TRUE;
}

}  // namespace vardik_platform

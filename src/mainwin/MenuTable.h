#pragma once
// Menus and tool-bar buttons described as rows. A row names its control (its objectName), gives the
// English caption it is built with, the string-table texts that replace caption and hint in the
// operator's language, and the main window's handler of its command. Building a menu or a tool bar and
// setting its texts both read the same rows.
#include <QString>
#include <QStyle>
#include <optional>
#include <span>

class QMenu;
class QToolBar;
class TQVMainForm;

// A text of the string table: format with %1 and %2 replaced by the texts of id and id2. A text without
// an id is the format itself. The empty text (no format) leaves the English caption or hint as it is.
struct LangText {
    const char* format = nullptr;
    int id = 0;
    int id2 = 0;

    bool IsSet() const { return format != nullptr; }
    // The text in the current language.
    QString Text() const;
};
constexpr LangText Lang(int id)
{
    return { "%1", id };
}
constexpr LangText LangDots(int id)
{
    return { "%1...", id };
}
constexpr LangText LangPair(const char* format, int id, int id2)
{
    return { format, id, id2 };
}
constexpr LangText LangFixed(const char* text)
{
    return { text };
}

// A command of the main window.
using MainFormHandler = void (TQVMainForm::*)();

enum class RowKind {
    Item, // a menu item
    Check, // a menu item with a check mark
    Radio, // a check item; adjacent radio rows of one menu form one exclusive group
    Sub, // a sub-menu; the rows below it one level deeper are its items
    Button, // a tool-bar button
    Separator, // a separator line of a menu or tool bar
    Spacer, // an empty tool-bar widget that takes the free width
};

enum RowFlag : unsigned {
    Checked = 1, // a check item starts checked
    Hidden = 2, // the control starts hidden
};

// One row of a menu. depth 0 is an item of the menu itself, depth 1 an item of the sub-menu above it,
// and so on.
struct MenuRow {
    int depth;
    RowKind kind;
    const char* name;
    const char* caption;
    LangText text;
    unsigned flags;
    LangText hint;
    MainFormHandler handler;
    // The explorer action the item carries (its caption, hint, enabling and command); none when null.
    const char* action;

    constexpr MenuRow(int depth, RowKind kind, const char* name = "", const char* caption = "",
        LangText text = {}, unsigned flags = 0, LangText hint = {}, MainFormHandler handler = nullptr,
        const char* action = nullptr)
        : depth(depth)
        , kind(kind)
        , name(name)
        , caption(caption)
        , text(text)
        , flags(flags)
        , hint(hint)
        , handler(handler)
        , action(action)
    {
    }
};

// An item that carries an explorer action.
constexpr MenuRow ActionRow(int depth, const char* name, const char* caption, const char* action)
{
    return { depth, RowKind::Item, name, caption, {}, 0, {}, nullptr, action };
}

// A menu: of the menu bar (with a caption) or a pop-up menu (without one).
struct MenuTable {
    const char* name;
    const char* caption;
    LangText text;
    std::span<const MenuRow> rows;
};

// One control of a tool bar. A button without an English caption shows its icon only.
struct ToolButtonRow {
    RowKind kind;
    const char* name;
    const char* caption;
    std::optional<QStyle::StandardPixmap> icon;
    LangText text;
    LangText hint;
    unsigned flags;
    MainFormHandler handler;
    // The explorer action the button carries; none when null.
    const char* action;

    constexpr ToolButtonRow(RowKind kind, const char* name = "", const char* caption = "",
        std::optional<QStyle::StandardPixmap> icon = {}, LangText text = {}, LangText hint = {},
        unsigned flags = 0, MainFormHandler handler = nullptr, const char* action = nullptr)
        : kind(kind)
        , name(name)
        , caption(caption)
        , icon(icon)
        , text(text)
        , hint(hint)
        , flags(flags)
        , handler(handler)
        , action(action)
    {
    }
};

// A button that carries an explorer action, with the picture the main window gives it.
constexpr ToolButtonRow ActionButton(const char* name, std::optional<QStyle::StandardPixmap> icon, const char* action)
{
    return { RowKind::Button, name, "", icon, {}, {}, 0, nullptr, action };
}

// Builds the menu of a table with its English captions; the menu, its sub-menus and items belong to the
// window and are found by name with Menu() and Item().
QMenu* BuildMenu(TQVMainForm& form, const MenuTable& table);
// Sets the captions and hints of a menu built from table in the current language.
void ApplyMenuTexts(TQVMainForm& form, const MenuTable& table);

// Appends the controls of rows to bar.
void AddToolButtons(TQVMainForm& form, QToolBar* bar, std::span<const ToolButtonRow> rows);
// Sets the captions and hints of buttons built from rows in the current language.
void ApplyToolButtonTexts(TQVMainForm& form, std::span<const ToolButtonRow> rows);

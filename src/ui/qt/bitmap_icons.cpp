// The table of bitmap names and theme icons.
#include "ui/qt/bitmap_icons.h"

#include <QApplication>
#include <QStringList>
#include <QStyle>
#include <cctype>

#include "store/names.h"

namespace canalix::ui {
namespace {

// Maps the program's bitmap names to theme icon names and turns a name into a QIcon. bitmapIcon
// first sets up the icon theme through useBitmapTheme, which adds the icon folders under the XDG
// data folders to the search path and selects the breeze theme. It then looks the name up in
// kBitmaps through bitmapThemeName and loads that theme icon. A name missing from the table, or an
// icon the theme lacks, gives the style's generic file icon. Several bitmaps share one theme icon.
struct BitmapName {
  std::string_view bitmap;
  std::string_view theme;
};

// Tool bar, menu and About box pictures.
constexpr BitmapName kBitmaps[] = {
    {"SOCIOS", "system-users"},
    {"RECIBOS", "view-financial-list"},
    {"PARCELA", "map-flat"},
    {"CONTABLE", "view-bank"},
    {"FRECU", "configure"},
    {"ORGANIZA", "view-refresh"},
    {"CANDADO", "document-encrypt"},
    {"CANDADO2", "document-revert"},
    {"CALCULA", "accessories-calculator"},
    {"CALENDA", "view-calendar"},
    {"AYUDA", "help-contents"},
    {"SALIDA", "application-exit"},
    {"SALIR", "application-exit"},
    {"CASA", "go-home"},
    {"CODIGO", "view-list-details"},
    {"CONCEP", "view-list-text"},
    {"50EU", "view-financial-category-expense"},
    {"LIBROC", "view-financial-account-cash"},
    {"PRINT", "document-print"},
    {"USUA", "user-identity"},
    {"USUA2", "system-users"},
    {"ACCESOS", "view-history"},
    {"COPIAS", "folder-sync"},
    {"ZIP", "archive-insert"},
    {"CALCUW", "accessories-calculator"},
    {"PCALCULA", "accessories-calculator"},
    {"PCALENDA", "view-calendar-month"},
    {"EDITOR", "accessories-text-editor"},
    {"MAPA", "view-process-tree"},
    {"PAYUDA", "help-contents"},
    {"ALERT2", "help-about"},
    {"CANALIX", "view-bank"},
    // The print preview's tool bar.
    {"PRIMERA", "go-first"},
    {"ANTERIOR", "go-previous"},
    {"SIGUIENTE", "go-next"},
    {"ULTIMA", "go-last"},
    {"ZOOM", "zoom-in"},
    {"NOZOOM", "zoom-fit-page"},
    {"DOSPAGINAS", "view-pages-facing"},
    {"UNAPAGINA", "view-pages-single"},
    {"PDF", "application-pdf"},
    // The table browser, its editors and the log-in.
    {"NUEVO", "document-new"},
    {"MODIFICAR", "document-edit"},
    {"BORRAR", "edit-delete"},
    {"ACEPTAR", "dialog-ok"},
    {"CANCELAR", "dialog-cancel"},
    {"LLAVES2", "dialog-password"},
    // The members browser's lists and selection.
    {"BANCO", "view-bank"},
    {"INACTIVO", "im-user-offline"},
    {"NOTAS", "view-pim-notes"},
    {"SELECCION", "checkmark"},
    {"SELECTODOS", "edit-select-all"},
    {"SELECUNO", "edit-select"},
    {"VERSELE", "view-list-details"},
    {"PENDIENTES", "view-calendar-tasks"},
    // Receipts browser and remittances.
    {"LEVELT", "edit-select-all"},
    {"LEVELC", "view-bank"},
    {"LEVELM", "view-calendar-tasks"},
    {"LEVELR", "edit-select"},
    {"RESU1", "view-statistics"},
    {"RESU2", "view-statistics"},
    {"VERSELE1", "view-list-details"},
    {"VERSELE2", "view-list-details"},
    {"RECIBOSP", "view-calendar-tasks"},
    {"RESUPEN", "view-calendar-tasks"},
    {"RB19", "document-export"},
    {"RBSEPA", "document-send"},
    {"PAGOS", "document-import"},
    {"CARPETA", "folder-open"},
    // The print dialogs of members and receipts.
    {"LISTADO", "view-list-text"},
    {"SENAS", "mail-message"},
    {"WORD", "x-office-document"},
    {"ABRIR", "document-open"},
    {"FUENTE", "preferences-desktop-font"},
    {"RESUMEN", "view-statistics"},
};

using store::sameName;

}  // namespace

// Runs on every bitmapIcon call, so it compares before it writes: the search paths and the theme
// name are set only when they differ, and a second call changes nothing.
void useBitmapTheme() {
  // Some platform plugins (offscreen, minimal) give no search path but Qt's
  // resources: the installed themes live under the XDG data folders.
  QStringList paths = QIcon::themeSearchPaths();
  // Where XDG_DATA_DIRS is unset or empty, the usual default of /usr/local/share and /usr/share is
  // taken.
  QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
  // Skipping empty parts keeps a stray "/icons" off the path. For example,
  // "/opt/share::/usr/share" gives /opt/share/icons and /usr/share/icons.
  for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    const QString icons = dir + QStringLiteral("/icons");
    // The existing paths keep their place at the front, and a folder already listed is not added
    // twice.
    if (!paths.contains(icons)) paths << icons;
  }
  if (paths != QIcon::themeSearchPaths()) QIcon::setThemeSearchPaths(paths);
  if (QIcon::themeName() != QLatin1String("breeze")) QIcon::setThemeName(QStringLiteral("breeze"));
}

// A linear scan where the first entry whose bitmap matches by sameName wins. An empty view means
// the name has no theme icon.
std::string_view bitmapThemeName(std::string_view name) {
  for (const BitmapName& b : kBitmaps) {
    if (sameName(b.bitmap, name)) return b.theme;
  }
  return {};
}

QIcon bitmapIcon(std::string_view name) {
  useBitmapTheme();
  const std::string_view theme = bitmapThemeName(name);
  if (!theme.empty()) {
    // The theme names in the table are plain ASCII, so reading them as Latin-1 converts them
    // exactly. A null icon means the theme has no such icon.
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(theme.data(), qsizetype(theme.size())));
    if (!icon.isNull()) return icon;
  }
  // The fallback, so that a caller always gets a picture to show.
  return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

}  // namespace canalix::ui

// TEMPORARY: a small list of one member's parcels from which the parcel
// dialogs open, reached from the main menu's "Parcelas del socio
// (provisional)" until the members browser and the parcels browser exist.
// Remove it, its menu entry and its command when they do.
#pragma once

#include <QWidget>

#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::members {

// Asks for a member number, then lists that member's parcels with buttons
// for a new parcel (mode '1'), its data (mode '1'), its reading (mode '2')
// and the reading of several selected parcels (PARCELASVARIAS).
void PARCELASPROVISIONAL(QWidget* parent, ui::UiPort& ui, store::Workspace& ws);

}  // namespace canalix::members

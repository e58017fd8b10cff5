#pragma once
// TSeatPlanChecked: the check state of a schedule's seats. Checked seats get their own overlay
// and text colours, each seat knows the ticket numbers sold on it, and touching or
// double-clicking a seat raises an event telling the owner whether the seat was checked.
//
// The ticket check screen creates one, sets it up with SetUpCheckSeatView and, after every load,
// sets brandModelid 0, shows and repaints it.
#include "seatplan/seatpichelp.h"
#include "seatplan/seatplancheckedmodel.h"
#include "seatplan/view/seatplanselect.h"

namespace kiosk {

class TSeatPlanChecked : public TSeatPlanSelect {
    Q_OBJECT
public:
    explicit TSeatPlanChecked(QWidget* parent = nullptr);

    void setOnSelectSeat(TSeatPlanCheckedModel::TSeatSelectEvent handler)
    {
        model().setOnSelectSeat(std::move(handler));
    }
    void setOnDbClickSeat(TSeatPlanCheckedModel::TSeatSelectEvent handler)
    {
        model().setOnDbClickSeat(std::move(handler));
    }
    const TSeatDictPtr& seatsticketno() { return model().seatsticketno(); }
    void setSeatsticketno(TSeatDictPtr value) { model().setSeatsticketno(std::move(value)); }

    bool isCheckedSeat(int row, int col) const { return model().isCheckedSeat(row, col); }
    // Locates the first seat whose whole ticket-number entry is `ticketno`.
    bool locateByTicketNo(const std::string& ticketno, bool triggerSelectEvent);

    TSeatPlanCheckedModel& model() { return static_cast<TSeatPlanCheckedModel&>(TSeatPlan::model()); }
    const TSeatPlanCheckedModel& model() const { return static_cast<const TSeatPlanCheckedModel&>(TSeatPlan::model()); }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// Sets `view` up as the ticket check screen shows it: 11 columns of 95 × 100 cells in the
// kiosk's 16-pixel font, no hints, no space names, no context menu, up to 110 seats picked, and
// the dictionaries of `help` (shared, refilled in place by every qrySeatstatus). Handing the
// states over loads the seat pictures, whose queries can fail with the server's text.
void SetUpCheckSeatView(TSeatPlanChecked& view, const TSeatPicHelp& help);

} // namespace kiosk

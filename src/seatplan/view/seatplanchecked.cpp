#include "seatplan/view/seatplanchecked.h"

#include <QMouseEvent>

#include "qtsupport/reportingerrors.h"
#include "seatplan/view/seatpicturecache.h"
#include "widgets/kioskstyle.h"

namespace kiosk {

TSeatPlanChecked::TSeatPlanChecked(QWidget* parent)
    : TSeatPlanSelect(std::make_unique<TSeatPlanCheckedModel>(TSeatPictureCache::Instance().keys()), parent)
{}

bool TSeatPlanChecked::locateByTicketNo(const std::string& ticketno, bool triggerSelectEvent)
{
    const auto seatno = model().seatOfTicket(ticketno);
    return seatno && locateBySeatNo(*seatno, triggerSelectEvent);
}

void TSeatPlanChecked::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint cell = MouseCoord(event->position().toPoint());
    ReportingErrors([&] { model().dblClickSeat(cell.x(), cell.y()); });
    TSeatPlanSelect::mouseDoubleClickEvent(event);
}

void SetUpCheckSeatView(TSeatPlanChecked& view, const TSeatPicHelp& help)
{
    view.setObjectName("SeatPlanC");
    // Two lines of seat text under a 48-pixel seat picture fit the 95 × 100 cells; the screen's
    // 35-pixel font would leave no room for the picture.
    view.setFont(KioskFont(16));
    view.setShowHint(false);
    view.setContextMenuPolicy(Qt::NoContextMenu);
    view.setDefaultcellwidth(95);
    view.setDefaultcellheight(100);
    view.setDefaultcolcount(11);
    view.setShowspacename(false);
    view.setSelectSeatStatus(help.selectSeatStatus);
    view.setSeatsStatus(help.seatsStatus);
    view.setSeatsTickettype(help.seatsTickettype);
    view.setSeatsticketno(help.seatticketno);
    view.setSeatsreachstationname(help.seatStation);
    view.setSeatscolor(help.seatscolor);
    view.setSelectSeatNum(110);
}

} // namespace kiosk

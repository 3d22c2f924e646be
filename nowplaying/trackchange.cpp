#include "nowplaying/trackchange.h"

#include "app/mdlglobal.h"
#include "display/artwork.h"
#include "display/frmmain.h"
#include "nowplaying/playerqueries.h"
#include "platform/controls.h"

#include <QLabel>
#include <QPointer>

namespace nowplaying {

namespace {

// Texts this long are never put into the labels.
constexpr qsizetype displayLimit = 32000;

void showTrack(FrmMain *window, const QString &title, const QString &artist)
{
    window->lblAnzeige01->setText(QLatin1Char('"') + title.trimmed() + QLatin1Char('"'));
    window->lblAnzeige02->setText(artist.trimmed());
    GetCurRating();
}

} // namespace

void MakeTitel()
{
    const QString title = GetCurSong();
    const QString artist = GetCurInterpret();
    if (!NewSong(artist, title))
        return;

    // The rating script lets the event loop run; a window closed meanwhile is
    // deleted and has no busy indicator left to hide.
    const QPointer<FrmMain> window = frmMain();
    window->Working->setVisible(true);
    mdlGlobal.CurSong = title;
    mdlGlobal.CurInterpret = artist;
    if (title.size() < displayLimit && artist.size() < displayLimit)
        showTrack(window, title, artist);
    if (window)
        window->Working->setVisible(false);
}

bool NewSong(const QString &artist, const QString &title)
{
    const QString key = artist + QStringLiteral(" - ") + title;
    if (platform::textEquals(key, mdlGlobal.LastSong))
        return false;
    mdlGlobal.LastSong = key;
    return true;
}

void GetCurRating()
{
    const qint32 rating = platform::truncateToInt32(platform::stringVal(AScurRating({})));
    platform::MoviePlayer *stars = frmMain()->MovieStar;
    stars->stop();
    stars->setVisible(true);
    switch (rating) {
    case 0:
        stars->setVisible(false);
        stars->setMovie(Stars1());
        break;
    case 20:
        stars->setMovie(Stars1());
        break;
    case 40:
        stars->setMovie(Stars2());
        break;
    case 60:
        stars->setMovie(Stars3());
        break;
    case 80:
        stars->setMovie(Stars4());
        break;
    case 100:
        stars->setMovie(Stars5());
        break;
    default:
        break;
    }
    if (rating > 0)
        stars->play();
}

} // namespace nowplaying

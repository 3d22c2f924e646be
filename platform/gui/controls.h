// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/gui/movie.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

// Small controls the windows need that Qt has in other shapes.
namespace platform {

class DirectCanvas;

// Makes the label name the field, for the keyboard (its buddy) and for screen
// readers: the label's text becomes the field's accessible name, which even
// views that look at no label (lists) say. setLabelText keeps it so when the
// text changes, as with the language.
void labelField(QLabel *label, QWidget *field);
void setLabelText(QLabel *label, const QString &text);

// A control whose colours dim while its window is not active when the flag is
// on, and keep their active look when it is off.
void setAutoDeactivate(QWidget *control, bool on);
bool autoDeactivate(const QWidget *control);

// A static text, always shown as plain text, whatever markup it holds. One
// that wraps shrinks its lettering while it paints until the whole text fits
// its box, so a long title is never cut off; its font stays as set, and a
// text that fits is drawn at that size.
class StaticText : public QLabel
{
    Q_OBJECT
public:
    explicit StaticText(QWidget *parent = nullptr);

    // The largest pixel size, up to the font's own, at which the text fits.
    int fittingPixelSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int textFlags() const;
};

// A plain area that draws a backdrop picture at its top-left corner.
class Canvas : public QWidget
{
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);

    void setBackdrop(const QPixmap &picture);
    QPixmap backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_backdrop;
};

// Shows a movie that it does not own at its top-left corner, still on its
// first frame until play() starts it; stop() halts it and the next play()
// starts it from the beginning. Shows only what a step of the movie changed.
// On X11 it draws on a window of its own, straight to the server, and on
// Wayland on a sub-surface of its own, with the part each step changes
// composed over the background once for the whole run; elsewhere, and where
// the pixels are not plain 32-bit words, it is painted through the window's
// backing store.
class MoviePlayer : public QWidget
{
    Q_OBJECT
public:
    explicit MoviePlayer(QWidget *parent = nullptr);
    ~MoviePlayer() override;

    void setMovie(Movie *movie);
    Movie *movie() const { return m_movie; }
    void play();
    void stop();
    bool isPlaying() const;

    // Whether it draws on a surface of its own, past the window's backing
    // store.
    bool hasOwnSurface() const { return m_canvas != nullptr; }
    // None while it draws straight to the X server.
    QPaintEngine *paintEngine() const override;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // What a step to a frame puts on the canvas: the changed part of the
    // picture over the background.
    struct ReadyChange
    {
        QRect rect;
        QImage pixels;
    };

    void useCanvasOnX11();
    void useCanvasOnWayland();
    void dropWaylandCanvas();
    void showChange(const QRect &rect);
    void drawOnCanvas(const QRegion &region);
    QImage overBackground(const QRect &rect) const;

    QPointer<Movie> m_movie;
    std::unique_ptr<DirectCanvas> m_canvas;
    bool m_canvasTried = false;
    // The scale the choice to draw straight was made for: only at 1 can it.
    qreal m_canvasPixelRatio = 1;
    QList<ReadyChange> m_ready;
};

// A small spinning busy indicator that turns only while it is visible.
class ChasingArrows : public QWidget
{
    Q_OBJECT
public:
    explicit ChasingArrows(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_spin;
    int m_angle = 0;
};

// A filled rectangle with a black border of a given width; reports mouse
// presses in its own coordinates. Given a focus policy, it is one of a set of
// choices for the keyboard and screen readers, a radio button: it draws a ring
// while it has the focus, reports Space, Return and Enter, and a screen
// reader's press, as Chosen, and tells screen readers whether it is the
// choice made (setChecked; it looks the same either way).
class Rectangle : public QWidget
{
    Q_OBJECT
public:
    explicit Rectangle(QWidget *parent = nullptr);

    void setFillColor(QColor color);
    QColor fillColor() const { return m_fill; }
    void setBorderWidth(int pixels);
    int borderWidth() const { return m_borderWidth; }
    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }

signals:
    void MouseDown(int x, int y);
    void Chosen();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor m_fill = Qt::white;
    int m_borderWidth = 1;
    bool m_checked = false;
};

// A timer with the modes 0 (off), 1 (single: fires once one period after the
// mode was set, then stands off) and 2 (multiple: fires every period).
class ModeTimer : public QObject
{
    Q_OBJECT
public:
    enum Mode { Off = 0, Single = 1, Multiple = 2 };

    explicit ModeTimer(QObject *parent = nullptr);

    void setMode(int mode);
    int mode() const { return m_mode; }
    void setPeriod(int milliseconds);
    int period() const { return m_timer.interval(); }

signals:
    void action();

private:
    void fire();

    QTimer m_timer;
    int m_mode = Off;
};

} // namespace platform

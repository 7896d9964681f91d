/*
 * Paints the editor's steel parts from vector shapes and gradients, laid back to front, so the
 * order of the fills is part of the picture. The knob's measures are shares of its radius with
 * floors in pixels, so it scales while its thin strokes stay visible. The knob and button routines
 * leave their last colour or fill set on the caller's context; fillWithGrain restores it. The
 * grain image is the one thing kept between calls: it is generated on first use and then tiled.
 */
#include "ChromeDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ag::ui
{

juce::ColourGradient chromeGradient (juce::Rectangle<float> r)
{
    // Both end points share one x, so the colour changes only with height. The two middle stops
    // lie close together: on a rectangle 100 high the darkening falls between 45 and 55 and reads
    // as a soft horizon.
    juce::ColourGradient gradient (juce::Colour (0xfff4f6f9), r.getX(), r.getY(), palette::midSteel, r.getX(),
                                   r.getBottom(), false);
    gradient.addColour (0.45, palette::lightSteel);
    gradient.addColour (0.55, palette::lightSteel.darker (0.15f));
    return gradient;
}

void drawChromeKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion, float startAngle,
                     float endAngle, const KnobStyle& style)
{
    const float s = std::min (bounds.getWidth(), bounds.getHeight()) * style.scale;
    // At scale 0.74 a 50-pixel square gives s = 37, while a smaller side under about 10.8 pixels
    // draws nothing.
    if (s < 8.0f)
        return;

    const auto centre = bounds.getCentre();
    const float cx = centre.x, cy = centre.y;
    const float R = s * 0.5f;
    const float ra = R - 1.0f;
    const float o = style.enabled ? 1.0f : 0.45f;
    const float t = std::max (0.07f * R, 1.6f);
    const juce::PathStrokeType arcStroke (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    const float span = endAngle - startAngle;
    const float v = startAngle + std::clamp (proportion, 0.0f, 1.0f) * span;
    const float a0 = style.bipolar ? startAngle + style.centre * span : startAngle;

    {
        juce::Path track;
        track.addCentredArc (cx, cy, ra, ra, 0.0f, startAngle, endAngle, true);
        g.setColour (juce::Colour (0xff9aa0a7).withAlpha (0.35f * o));
        g.strokePath (track, arcStroke);
    }

    // A bipolar value below its centre gives v < a0, so the ends are sorted before drawing. A
    // value resting on its start point draws no arc.
    if (std::max (a0, v) - std::min (a0, v) > 0.001f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, ra, ra, 0.0f, std::min (a0, v), std::max (a0, v), true);
        g.setColour (style.accent.withMultipliedAlpha (o));
        g.strokePath (value, arcStroke);
    }

    if (style.bipolar)
    {
        const float d = 1.4f * t;
        // Angles run clockwise from twelve and y grows downwards, hence sine for x and minus
        // cosine for y: a0 = 0 puts the dot at the top.
        const float dx = cx + ra * std::sin (a0), dy = cy - ra * std::cos (a0);
        g.setColour (juce::Colour (0xff6b7178).withAlpha (o));
        g.fillEllipse (dx - d * 0.5f, dy - d * 0.5f, d, d);
    }

    // The body: a short cylinder seen slightly from above, its top face above its lower rim.
    const float Rb = 0.74f * R;
    const float D = 2.0f * Rb;
    const float left = cx - Rb;
    const float T0 = cy - 1.11f * Rb;
    const float T1 = cy - 0.89f * Rb;

    g.setColour (palette::black.withAlpha (0.07f * o));
    // Three faint discs, the widest and furthest offset first, overlap into a soft shadow falling
    // to the lower right. Subtracting e keeps each grown disc centred on its offset.
    for (int n = 3; n >= 1; --n)
    {
        const float e = 0.03f * (float) n * Rb;
        const float size = std::max (D + 2.0f * e, 0.0f);
        g.fillEllipse (left + 0.05f * (float) n * Rb - e, T1 + 0.07f * (float) n * Rb - e, size, size);
    }

    {
        juce::Path side;
        side.addEllipse (left, T1, D, D);
        // Joins the widest line of the upper face, at cy - 0.11 Rb, to that of the lower rim, at
        // cy + 0.11 Rb, so the side has no notches.
        side.addRectangle (left, cy - 0.11f * Rb, D, 0.22f * Rb);
        juce::ColourGradient sideFill (juce::Colour (0xffc9cdd2), left, 0.0f, juce::Colour (0xff7d838a), left + D, 0.0f,
                                       false);
        sideFill.addColour (0.35, juce::Colour (0xffb3b8be));
        g.setGradientFill (sideFill);
        g.fillPath (side);

        const float size = std::max (D - 0.6f, 0.0f);
        g.setColour (palette::black.withAlpha (0.25f * o));
        g.drawEllipse (left + 0.3f, T1 + 0.3f, size, size, 0.8f);
    }

    juce::ColourGradient topFill (juce::Colour (0xfff3f4f6), left + 0.3f * Rb, T0 + 0.2f * Rb,
                                  juce::Colour (0xffbfc4c9), left + D, T0 + D, true);
    topFill.addColour (0.6, juce::Colour (0xffdadde1));
    g.setGradientFill (topFill);
    g.fillEllipse (left, T0, D, D);

    g.setColour (juce::Colour (0x09000000));
    const float ringStep = std::max (0.09f * Rb, 1.5f);
    // The step is at least 1.5 pixels, which keeps rings on small knobs apart: Rb = 13.7 gives
    // seven rings.
    for (float r = 0.25f * Rb; r < 0.95f * Rb; r += ringStep)
        g.drawEllipse (cx - r, T0 + Rb - r, 2.0f * r, 2.0f * r, 0.6f);

    {
        const float size = std::max (D - 1.0f, 0.0f);
        g.setGradientFill (juce::ColourGradient (palette::white.withAlpha (0.95f * o), left, T0,
                                                 juce::Colour (0xff8d939a).withAlpha (o), left + D, T0 + D, false));
        g.drawEllipse (left + 0.5f, T0 + 0.5f, size, size, std::max (0.045f * Rb, 0.9f));
    }

    if (!style.enabled)
    {
        // The body's fills are opaque whatever the state, so a pale veil greys the top face. It
        // goes on before the pointer, which fades by its own alpha.
        g.setColour (juce::Colour (0x80d6d9dd));
        g.fillEllipse (left, T0, D, D);
    }

    const float p = std::max (0.2f * Rb, 2.6f);
    // The pointer turns about the centre of the raised top face, T0 + Rb, not about cy, where the
    // arc is centred.
    const float px = cx + 0.66f * Rb * std::sin (v);
    const float py = T0 + Rb - 0.66f * Rb * std::cos (v);
    g.setColour (juce::Colour (0xb2ffffff));
    g.fillEllipse (px - p * 0.5f, py + 0.6f - p * 0.5f, p, p);
    g.setColour (juce::Colour (0xff2a2d31).withAlpha (style.enabled ? 1.0f : 0.5f));
    g.fillEllipse (px - p * 0.5f, py - p * 0.5f, p, p);
}

void drawChromeButton (juce::Graphics& g, juce::Rectangle<float> bounds, bool on, bool highlighted, bool down,
                       float cornerSize)
{
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const float c = cornerSize < 3.0f ? 3.0f : std::min (cornerSize, h * 0.5f);
    // Pressing moves the body down 0.8 but its shadow only 0.32, so the shadow showing below
    // shrinks from 1.4 to 0.12 and the button seems to sink.
    const float d = down ? 0.8f : 0.0f;

    g.setColour (juce::Colour (0x2e000000));
    g.fillRoundedRectangle (x, y + 1.4f - 0.6f * d, w, h, c);

    const float top = y + d;
    juce::Path body;
    body.addRoundedRectangle (x, top, w, h, c);

    if (on)
    {
        g.setColour (highlighted ? palette::accentFill.brighter (0.12f) : palette::accentFill);
        g.fillPath (body);
        g.setColour (palette::buttonEdge);
        g.strokePath (body, juce::PathStrokeType (1.0f));
        return;
    }

    g.setGradientFill (juce::ColourGradient (palette::buttonTop, x, top, palette::buttonBottom, x, top + h, false));
    g.fillPath (body);

    if (highlighted)
    {
        g.setColour (juce::Colour (0x12ffffff));
        g.fillPath (body);
    }

    if (x + c < x + w - c)
    {
        g.setColour (juce::Colour (0x1affffff));
        // Snapped to a whole unit so the thin highlight stays sharp, and kept between the rounded
        // corners.
        g.fillRect (x + c, std::floor (top) + 1.0f, w - 2.0f * c, 1.0f);
    }

    g.setColour (juce::Colour (0x99000000));
    g.strokePath (body, juce::PathStrokeType (1.0f));

    if (h >= 26.0f && w >= 30.0f)
    {
        const float gw = std::min (0.34f * w, 34.0f);
        g.setColour (palette::buttonGrip);
        g.fillRoundedRectangle (x + w * 0.5f - gw * 0.5f, top + 3.5f, gw, 2.0f, 1.0f);
    }
}

juce::Image makeGrainTexture()
{
    constexpr int size = 256;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Random random (24301);
    std::array<float, size> samples{};

    for (int y = 0; y < size; ++y)
    {
        const float rowOffset = (random.nextFloat() - 0.5f) * 0.9f;

        // A one-pole low-pass over white noise; the first half only lets the filter settle.
        float s = 0.0f;
        for (int step = 0; step < 2 * size; ++step)
        {
            // Each step adds at most 0.035 and keeps 0.93 of the last value, so s stays within
            // 0.035 / 0.07 = 0.5 either way. Neighbouring pixels come out alike, which makes the
            // streaks run along the row.
            s = (random.nextFloat() - 0.5f) * 0.07f + 0.93f * s;
            if (step >= size)
                samples[(size_t) (step - size)] = s;
        }

        for (int x = 0; x < size; ++x)
        {
            // The sign picks white or black and the size sets the alpha: 0.5 gives white at
            // 0.0275, -0.5 black at 0.035.
            const float e = std::clamp (6.0f * samples[(size_t) x] + rowOffset, -1.0f, 1.0f);
            image.setPixelAt (x, y,
                              e > 0.0f ? palette::white.withAlpha (e * 0.055f) : palette::black.withAlpha (-e * 0.07f));
        }
    }

    return image;
}

const juce::Image& grainTexture()
{
    // A local static is initialised once even when threads arrive together, so later calls skip
    // the pixel loop.
    static const juce::Image image = makeGrainTexture();
    return image;
}

void fillWithGrain (juce::Graphics& g, juce::Rectangle<float> area, float opacity)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.toNearestInt());
    g.setTiledImageFill (grainTexture(), 0, 0, opacity);
    g.fillRect (area);
}

} // namespace ag::ui

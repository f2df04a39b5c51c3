#include "framework/screens/screenutils.h"

#include "nblib/render/renderer.h"

nbScreenWideDrawing::nbScreenWideDrawing(TRenderer& renderer)
    : m_renderer(renderer), m_clip(renderer.GetClippingRectangle())
{
    renderer.GetViewport(&m_viewport);
    renderer.PopClippingRectangle();
    renderer.PopViewport();
}

nbScreenWideDrawing::~nbScreenWideDrawing()
{
    m_renderer.PushClippingRectangle(m_clip);
    m_renderer.PushViewport(m_viewport);
}

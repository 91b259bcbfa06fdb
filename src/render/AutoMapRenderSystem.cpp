#include "render/AutoMapRenderSystem.h"

#include "core/FrameRequest.h"
#include "core/GLQt.h"
#include "core/HomeObject.h"
#include "core/Object.h"
#include "platform/Clock.h"
#include "render/Camera.h"
#include "render/DrawMode.h"
#include "render/Scene.h"
#include "render/Texture.h"
#include "render/TopOrthoViewCamera.h"
#include "render/ViewVolume.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

// Built before main, before the main render system and the scene; makes no GL call.
CAutoMapRenderSystem g_autoMapRenderSystem;

namespace {

// 0.85 in single precision, so the map's extent is 0.14999998 of the view (141 of 1000 pixels
// less 8, not 142).
constexpr float kMapStart = 0.85f;
constexpr float kMapExtent = 1.0f - kMapStart;
constexpr int kRightMargin = 8;
constexpr int kTopMargin = 4;

constexpr float kArrowHeight = 300.0f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr GLfloat kFrameWidth = 8.0f;
// The kept picture's largest side in pixels, unless the map itself is larger: a design beyond it
// is kept in part, around the map, and drawn again when the map reaches past that part.
constexpr int kMostPictureSide = 1024;
// Draws into the whole design's picture between waits for the driver to finish them.
constexpr int kDrawsPerFinish = 128;

bool IsHiddenInMap(const CObject& object)
{
    // The ground floor would cover the plan; ceilings would hide the rooms.
    if (object.GetSubType() == ObjectType::kFloor && object.GetType() != ObjectType::kFurniture)
        return true;
    return object.GetType() == ObjectType::kBuilding
        && (object.GetSubType() == ObjectType::kRoomCeiling
            || object.GetSubType() == ObjectType::kCeiling);
}

// The map is lit alike wherever its camera stands. The view's light 0 sits at a point in the eye
// space of whichever camera is loaded, so it went along with the map's camera and shaded each
// place of the design otherwise, and a kept picture moved to another place was wrongly lit. A
// light at a point now lies in the direction it has from the ground below the camera (the map's
// middle), which keeps the shade the middle of the map had.
void LightAlikeEverywhere(const CCamera& camera)
{
    const float* view = camera.GetViewMatrix();
    const float height = camera.GetEye().y;
    // The eye is the origin of eye space and the world's up is the view's second column.
    const float ground[3] = { -height * view[4], -height * view[5], -height * view[6] };
    GLint lights = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    for (GLint i = 0; i < lights; ++i) {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + i);
        if (!glIsEnabled(light))
            continue;
        GLfloat position[4] = {};
        glGetLightfv(light, GL_POSITION, position);
        if (position[3] == 0.0f)
            continue;
        const GLfloat direction[4] = { position[0] / position[3] - ground[0],
            position[1] / position[3] - ground[1], position[2] / position[3] - ground[2], 0.0f };
        glLightfv(light, GL_POSITION, direction);
    }
    glPopMatrix();
}

} // namespace

namespace {
QRect LastMapViewport()
{
    const CAutoMapRenderSystem* map = CAutoMapRenderSystem::GetInstance();
    if (!map)
        return QRect();
    return QRect(map->GetViewportX(), map->GetViewportY(), map->GetViewportWidth(),
        map->GetViewportHeight());
}
} // namespace

CAutoMapRenderSystem::CAutoMapRenderSystem()
    : m_contextRelease([this](bool contextCurrent) { FreeGL(contextCurrent); })
{
    // The overview camera maps clicks against the viewport of the last frame.
    CTopOrthoViewCamera::SetMapViewportSource(&LastMapViewport);
}

CAutoMapRenderSystem::~CAutoMapRenderSystem()
{
    CTopOrthoViewCamera::SetMapViewportSource(nullptr);
}

QRect CAutoMapRenderSystem::ViewportFor(int viewWidth, int viewHeight, bool panelPinned)
{
    const int x = static_cast<int>(static_cast<float>(viewWidth) * kMapStart)
        - (panelPinned ? kPinnedPanelWidth : 0);
    const int y = static_cast<int>(static_cast<float>(viewHeight) * kMapStart);
    const int width = static_cast<int>(static_cast<float>(viewWidth) * kMapExtent - kRightMargin);
    const int height = static_cast<int>(static_cast<float>(viewHeight) * kMapExtent - kTopMargin);
    return QRect(x, y, width, height);
}

void CAutoMapRenderSystem::FreeGL(bool contextCurrent)
{
    if (contextCurrent && m_nWhiteTexture)
        glDeleteTextures(1, &m_nWhiteTexture);
    m_nWhiteTexture = 0;
    m_picture.Release(contextCurrent);
    m_pendingPieces.clear();
}

void CAutoMapRenderSystem::ReleaseGL()
{
    m_contextRelease.ReleaseNow();
}

void CAutoMapRenderSystem::Render(CScene* scene)
{
    assert(scene && "pScene");
    if (!scene)
        return;
    m_pScene = scene;
    m_bArrowDrawn = false;
    ResetFrameStatistics();
    Begin();
    Draw();
    End();
}

void CAutoMapRenderSystem::RenderWithoutArrow(CScene* scene)
{
    m_bDrawArrow = false;
    Render(scene);
    m_bDrawArrow = true;
}

void CAutoMapRenderSystem::RenderArrow(CScene* scene)
{
    assert(scene && "pScene");
    if (!scene)
        return;
    m_pScene = scene;
    m_bDrawHome = false;
    Begin();
    Draw();
    End();
    m_bDrawHome = true;
}

namespace {
float StepAlpha(int step, int steps)
{
    const float phase = static_cast<float>(step) / static_cast<float>(steps);
    return phase * phase;
}
} // namespace

int CAutoMapRenderSystem::AdvanceArrowPulse(int steps)
{
    AdvanceArrowPhase();
    const int step = std::clamp(static_cast<int>(m_fArrowPhase * static_cast<float>(steps)), 0,
        std::max(steps - 1, 0));
    m_fArrowAlpha = StepAlpha(step, steps);
    return step;
}

void CAutoMapRenderSystem::RenderArrowStep(CScene* scene, int step, int steps)
{
    m_fStepArrowAlpha = StepAlpha(step, steps);
    RenderArrow(scene);
    m_fStepArrowAlpha = -1.0f;
}

void CAutoMapRenderSystem::FollowUser()
{
    CCamera* overview = m_pScene->GetOverviewCamera();
    CCamera* current = m_pScene->GetCurrentCamera();
    if (!overview || !current)
        return;
    const CVector3 mapEye = overview->GetEye();
    switch (m_pScene->GetViewMode()) {
    case CScene::kPlanView:
        if (current->GetEye() != mapEye) {
            overview->SetEye(current->GetEye());
            overview->UpdateViewMatrix();
        }
        break;
    case CScene::kWalkThroughView: {
        const CVector3 walker = current->GetEye();
        if (walker.x != mapEye.x || walker.z != mapEye.z) {
            overview->SetEye(CVector3(walker.x, mapEye.y, walker.z));
            overview->UpdateViewMatrix();
        }
        break;
    }
    default:
        break;
    }
}

void CAutoMapRenderSystem::Begin()
{
    m_bBegun = false;
    if (!m_pScene || !QOpenGLContext::currentContext())
        return;
    m_contextRelease.TieToCurrentContext();
    glUseProgram(0);
    if (!m_nWhiteTexture) {
        m_nWhiteTexture = CreateWhiteTexture();
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, m_nWhiteTexture);
        // One level: complete under the mipmap filter set below.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // The matrices are not attributes; End puts the main view's back.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    m_bBegun = true;

    FollowUser();
    // Claimed again every frame: the map that is drawn is the one clicks are mapped against.
    CTopOrthoViewCamera::SetMapViewportSource(&LastMapViewport);

    const QRect viewport
        = ViewportFor(m_pScene->GetViewWidth(), m_pScene->GetViewHeight(), m_bPanelPinned);
    m_nViewportX = viewport.x();
    m_nViewportY = viewport.y();
    m_nViewportWidth = viewport.width();
    m_nViewportHeight = viewport.height();
    glViewport(
        m_nViewportX, m_nViewportY, std::max(m_nViewportWidth, 0), std::max(m_nViewportHeight, 0));

    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // No colour clear: the map is drawn over the main picture.
    if (!m_bIdleStep)
        glClear(GL_DEPTH_BUFFER_BIT);

    if (CCamera* overview = m_pScene->GetOverviewCamera()) {
        LightAlikeEverywhere(*overview);
        overview->LoadProjectionMatrix();
        overview->LoadViewMatrix();
    }
}

void CAutoMapRenderSystem::Draw()
{
    if (!m_bBegun)
        return;
    if (m_bDrawHome && !DrawHomeFromPicture())
        DrawHome();
    if (m_bDrawArrow && m_pScene->GetViewMode() == CScene::kWalkThroughView)
        DrawArrow();
}

namespace {

// FNV-1a, 64 bits.
class DesignHasher
{
public:
    void Add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_hash ^= bytes[i];
            m_hash *= 1099511628211ull;
        }
    }
    template <typename T> void Add(const T& value) { Add(&value, sizeof value); }
    std::uint64_t Result() const { return m_hash; }

private:
    std::uint64_t m_hash = 14695981039346656037ull;
};

} // namespace

bool CAutoMapRenderSystem::PictureKey::operator==(const PictureKey& other) const
{
    return width == other.width && height == other.height && samples == other.samples
        && multisample == other.multisample && movable == other.movable
        && requests == other.requests && clears == other.clears && design == other.design
        && lighting == other.lighting && std::memcmp(view, other.view, sizeof view) == 0
        && std::memcmp(projection, other.projection, sizeof projection) == 0;
}

std::uint64_t CAutoMapRenderSystem::DesignHash() const
{
    DesignHasher hasher;
    for (const CObject* object : m_pScene->GetObjects()) {
        if (!object || object->GetVertices().empty() || IsHiddenInMap(*object))
            continue;
        const std::vector<float>& vertices = object->GetVertices();
        hasher.Add(object);
        hasher.Add(object->GetType());
        hasher.Add(object->GetSubType());
        hasher.Add(object->GetPosition());
        hasher.Add(object->GetRotationY());
        hasher.Add(vertices.data());
        hasher.Add(vertices.size());
        hasher.Add(object->GetNormals().size());
        hasher.Add(object->GetTexCoords().size());
        hasher.Add(object->GetTextureNames());
        for (int i = 0; i < object->GetTextureCount(); ++i)
            hasher.Add(object->GetTextureName(i));
        // Furniture meshes are the models' and never change in place; building parts are
        // rebuilt into the same arrays when they are edited.
        if (object->GetType() != ObjectType::kFurniture)
            hasher.Add(vertices.data(), vertices.size() * sizeof(float));
        for (const auto& [material, indices] : object->GetIndexLists()) {
            hasher.Add(material.GetAmbient(), 4 * sizeof(float));
            hasher.Add(material.GetDiffuse(), 4 * sizeof(float));
            hasher.Add(material.HasTextureSlot() ? material.GetTextureSlot() : -1);
            hasher.Add(indices.data());
            hasher.Add(indices.size());
        }
    }
    return hasher.Result();
}

std::uint64_t CAutoMapRenderSystem::LightingHash()
{
    DesignHasher hasher;
    GLfloat colour[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, colour);
    hasher.Add(colour);
    GLint lights = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    for (GLint i = 0; i < lights; ++i) {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + i);
        if (!glIsEnabled(light))
            continue;
        hasher.Add(i);
        for (const GLenum part : { GL_POSITION, GL_AMBIENT, GL_DIFFUSE }) {
            glGetLightfv(light, part, colour);
            hasher.Add(colour);
        }
    }
    return hasher.Result();
}

CAutoMapRenderSystem::PictureKey CAutoMapRenderSystem::CurrentPictureKey() const
{
    PictureKey key;
    key.width = m_nViewportWidth;
    key.height = m_nViewportHeight;
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    key.samples = samples;
    key.multisample = glIsEnabled(GL_MULTISAMPLE) == GL_TRUE;
    if (const CCamera* overview = m_pScene->GetOverviewCamera()) {
        std::memcpy(key.view, static_cast<const float*>(overview->GetViewMatrix()), sizeof key.view);
        std::memcpy(key.projection, static_cast<const float*>(overview->GetProjectionMatrix()),
            sizeof key.projection);
        key.movable = MapPictureArea::IsPlainOrtho(key.projection);
        if (key.movable)
            key.view[12] = key.view[13] = 0.0f;
    }
    key.requests = FrameRequestRevision();
    key.clears = m_pScene->GetClearCount();
    key.design = DesignHash();
    key.lighting = LightingHash();
    return key;
}

namespace {

// Where an object lies in the eye space of `view` (x and y), as DrawHome places it: turned about
// the vertical axis, then moved. Empty for one the map does not draw.
MapPictureArea::Rect EyeRectOf(const CObject* object, const float* view)
{
    float lo[3], hi[3];
    MapPictureArea::Rect rect;
    if (!object || IsHiddenInMap(*object) || !MeasureVertices(object->GetVertices(), lo, hi))
        return rect;
    const double radians = static_cast<double>(object->GetRotationY()) * 3.14159265358979 / 180.0;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    const CVector3 p = object->GetPosition();
    for (int corner = 0; corner < 8; ++corner) {
        const float x = (corner & 1) ? hi[0] : lo[0];
        const float y = (corner & 2) ? hi[1] : lo[1];
        const float z = (corner & 4) ? hi[2] : lo[2];
        const float wx = x * c + z * s + p.x;
        const float wy = y + p.y;
        const float wz = -x * s + z * c + p.z;
        const float ex = view[0] * wx + view[4] * wy + view[8] * wz + view[12];
        const float ey = view[1] * wx + view[5] * wy + view[9] * wz + view[13];
        rect = rect.United({ ex, ey, ex, ey });
    }
    return rect;
}

// The draw calls DrawHome makes for an object.
int DrawsOf(const CObject& object)
{
    int draws = 0;
    for (const auto& [material, indices] : object.GetIndexLists())
        draws += indices.empty() ? 0 : 1;
    return draws;
}

} // namespace

MapPictureArea::Rect CAutoMapRenderSystem::DesignRect() const
{
    GLfloat view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    MapPictureArea::Rect rect;
    for (const CObject* object : m_pScene->GetObjects()) {
        if (object && !object->GetVertices().empty())
            rect = rect.United(EyeRectOf(object, view));
    }
    return rect;
}

bool CAutoMapRenderSystem::BeginPicture(const PictureKey& key)
{
    const CCamera* overview = m_pScene->GetOverviewCamera();
    const float* projection = key.projection;
    MapPictureArea::Picture area;
    MapPictureArea::Rect design;
    GLfloat pictureProjection[16];
    std::memcpy(pictureProjection, projection, sizeof pictureProjection);
    m_pendingPieces.clear();
    m_bDrawingPicture = false;
    if (key.movable) {
        // As much of the design as the size limit allows, in the map's pixels: moving the camera
        // then only moves the picture.
        GLint mostTexture = 0, mostBuffer = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &mostTexture);
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &mostBuffer);
        const int most = std::min(
            { kMostPictureSide, static_cast<int>(mostTexture), static_cast<int>(mostBuffer) });
        design = DesignRect();
        const MapPictureArea::Rect shown = MapPictureArea::Shown(projection);
        area = MapPictureArea::Choose(shown, key.width, key.height, design,
            std::max(most, key.width), std::max(most, key.height));
        MapPictureArea::ProjectionFor(area, projection, pictureProjection);
    } else {
        area.width = key.width;
        area.height = key.height;
    }
    if (!m_picture.BeginDrawing(area.width, area.height, key.samples))
        return false;
    m_bDrawingPicture = true;
    m_pictureKey = key;
    m_pictureArea = area;
    m_pictureDesign = design;
    const float* view = overview->GetViewMatrix();
    std::memcpy(m_pictureView, view, sizeof m_pictureView);
    std::memcpy(m_pictureProjection, pictureProjection, sizeof m_pictureProjection);
    m_pictureOffset[0] = view[12];
    m_pictureOffset[1] = view[13];
    if (!key.movable) {
        // What the map shows, at once: any move of this camera draws it again.
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(pictureProjection);
        DrawHome(true);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
        m_picture.EndDrawing();
        m_bDrawingPicture = false;
        ++m_nPictureDraws;
        glViewport(m_nViewportX, m_nViewportY, m_nViewportWidth, m_nViewportHeight);
        return true;
    }
    // Everything the picture takes in is still to be drawn, nearest to the map first.
    const std::vector<CObject*> objects = m_pScene->GetObjects();
    for (size_t i = 0; i < objects.size(); ++i) {
        const CObject* object = objects[i];
        if (!object || object->GetVertices().empty())
            continue;
        const MapPictureArea::Rect rect = EyeRectOf(object, view);
        const int draws = DrawsOf(*object);
        if (draws > 0 && !rect.IsEmpty() && !rect.Intersected(area.rect).IsEmpty())
            m_pendingPieces.push_back({ i, rect, draws });
    }
    const MapPictureArea::Rect shown = MapPictureArea::Shown(projection);
    const float cx = 0.5f * (shown.left + shown.right);
    const float cy = 0.5f * (shown.bottom + shown.top);
    const auto distance = [cx, cy](const MapPictureArea::Rect& r) {
        const float x = std::max({ r.left - cx, 0.0f, cx - r.right });
        const float y = std::max({ r.bottom - cy, 0.0f, cy - r.top });
        return std::max(x, y);
    };
    std::stable_sort(m_pendingPieces.begin(), m_pendingPieces.end(),
        [&distance](const PendingPiece& a, const PendingPiece& b) {
            return distance(a.rect) < distance(b.rect);
        });
    return true;
}

void CAutoMapRenderSystem::DrawPendingPieces(
    const MapPictureArea::Rect* needed, int budget, bool inSteps)
{
    std::vector<size_t> chosen;
    std::vector<bool> taken(m_pendingPieces.size(), false);
    int draws = 0;
    for (size_t i = 0; i < m_pendingPieces.size(); ++i) {
        if (needed && !m_pendingPieces[i].rect.Intersected(*needed).IsEmpty()) {
            taken[i] = true;
            draws += m_pendingPieces[i].draws;
        }
    }
    for (size_t i = 0; i < m_pendingPieces.size() && draws < budget; ++i) {
        if (!taken[i]) {
            taken[i] = true;
            draws += m_pendingPieces[i].draws;
        }
    }
    const size_t objectCount = m_pScene->GetObjects().size();
    std::vector<PendingPiece> left;
    for (size_t i = 0; i < m_pendingPieces.size(); ++i) {
        if (!taken[i])
            left.push_back(m_pendingPieces[i]);
        else if (m_pendingPieces[i].index < objectCount)
            chosen.push_back(m_pendingPieces[i].index);
    }
    m_pendingPieces = std::move(left);
    if (chosen.empty() && !m_bDrawingPicture)
        return;
    if (!m_bDrawingPicture && !m_picture.ContinueDrawing())
        return;
    m_bDrawingPicture = true;
    // Within a part the scene's order, as the home is drawn directly.
    std::sort(chosen.begin(), chosen.end());
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixf(m_pictureProjection);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(m_pictureView);
    DrawHome(true, inSteps, &chosen);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    m_picture.EndDrawing();
    m_bDrawingPicture = false;
    ++m_nPictureDraws;
    glViewport(m_nViewportX, m_nViewportY, m_nViewportWidth, m_nViewportHeight);
}

bool CAutoMapRenderSystem::DrawHomeFromPicture()
{
    const PictureKey key = CurrentPictureKey();
    const CCamera* overview = m_pScene->GetOverviewCamera();
    if (!overview)
        return false;
    // How far the camera moved sideways since the picture was begun, in eye space.
    const float* view = overview->GetViewMatrix();
    float dx = view[12] - m_pictureOffset[0];
    float dy = view[13] - m_pictureOffset[1];
    bool begin = !m_picture.HasPicture() || !(key == m_pictureKey);
    const MapPictureArea::Rect& r = m_pictureArea.rect;
    if (!begin && key.movable) {
        // The design the map shows now must lie in the picture (give or take half a pixel of
        // rounding in the picture's edges).
        const MapPictureArea::Rect shown = MapPictureArea::Shown(key.projection).Moved(-dx, -dy);
        const float halfX = 0.5f * (r.right - r.left) / static_cast<float>(m_pictureArea.width);
        const float halfY = 0.5f * (r.top - r.bottom) / static_cast<float>(m_pictureArea.height);
        const MapPictureArea::Rect kept { r.left - halfX, r.bottom - halfY, r.right + halfX,
            r.top + halfY };
        begin = !kept.Contains(shown.Intersected(m_pictureDesign));
    }
    if (begin) {
        if (!BeginPicture(key))
            return false;
        dx = dy = 0.0f;
    }
    if (key.movable) {
        // What the map shows now, and a pixel around it for the picture laid a fraction of a
        // pixel off; then, unless the picture was begun in this frame (an open's or an edit's
        // first frame costs no more than drawing the map directly), more of the design within
        // the frame's budget.
        const float pixelX = (r.right - r.left) / static_cast<float>(m_pictureArea.width);
        const float pixelY = (r.top - r.bottom) / static_cast<float>(m_pictureArea.height);
        const MapPictureArea::Rect shown = MapPictureArea::Shown(key.projection).Moved(-dx, -dy);
        const MapPictureArea::Rect needed { shown.left - pixelX, shown.bottom - pixelY,
            shown.right + pixelX, shown.top + pixelY };
        DrawPendingPieces(&needed, begin ? 0 : kPictureDrawsPerFrame, false);
    }
    CMapPicture::Placement placement;
    if (key.movable) {
        // The picture's corners where the camera shows them now; its own projection maps them
        // to its texture's edges.
        const float* p = key.projection;
        placement.left = p[0] * (r.left + dx) + p[12];
        placement.right = p[0] * (r.right + dx) + p[12];
        placement.bottom = p[5] * (r.bottom + dy) + p[13];
        placement.top = p[5] * (r.top + dy) + p[13];
        placement.s0 = p[0] < 0.0f ? 1.0f : 0.0f;
        placement.s1 = 1.0f - placement.s0;
        placement.t0 = p[5] < 0.0f ? 1.0f : 0.0f;
        placement.t1 = 1.0f - placement.t0;
    }
    m_picture.Compose(placement);
    return true;
}

bool CAutoMapRenderSystem::ContinuePicture(CScene* scene)
{
    if (m_pendingPieces.empty() || !scene)
        return false;
    m_pScene = scene;
    ResetFrameStatistics();
    m_bIdleStep = true;
    Begin();
    m_bIdleStep = false;
    if (!m_bBegun)
        return false;
    // The view turns multisampling off after its frame; the parts are drawn as the frame drew the
    // rest.
    if (m_pictureKey.multisample)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
    // Otherwise the pieces stay pending: the next frame begins the picture again or draws them.
    const bool current = m_picture.HasPicture() && CurrentPictureKey() == m_pictureKey;
    if (current) {
        DrawPendingPieces(nullptr, kPictureDrawsPerIdleStep, true);
        glFinish();
    }
    m_bBegun = false;
    RestoreState();
    return current;
}

void CAutoMapRenderSystem::DrawHome(
    bool forPicture, bool inSteps, const std::vector<size_t>* pieces)
{
    static const GLfloat kNoSpecular[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    static const GLfloat kWallAmbient[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    static const GLfloat kWallDiffuse[4] = { 0.0f, 0.0f, 0.0f, 1.0f };

    glMatrixMode(GL_MODELVIEW);
    if (forPicture) {
        // Colours as GL_MODULATE gives them, alpha from the lit colour alone: with the diffuse
        // alpha at 1 below, whatever is drawn covers its pixel, as it does drawn directly.
        glDisable(GL_BLEND);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PRIMARY_COLOR);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The map shows the surroundings of its camera only; the rest of the home is not sent to GL.
    const CViewVolume volume = CViewVolume::FromCurrentMatrices();
    int drawsSinceFinish = 0;
    const std::vector<CObject*> objects = m_pScene->GetObjects();
    const size_t count = pieces ? pieces->size() : objects.size();
    for (size_t i = 0; i < count; ++i) {
        const size_t index = pieces ? (*pieces)[i] : i;
        if (index >= objects.size())
            continue;
        CObject* object = objects[index];
        // Read-only: copies of one model keep sharing their arrays.
        const CObject* drawn = object;
        if (!drawn || drawn->GetVertices().empty() || IsHiddenInMap(*object))
            continue;
        if (!pieces && !volume.MayShow(*object))
            continue;
        const size_t vertexCount = drawn->GetVertices().size() / 3;
        // Arrays shorter than the vertices are not handed to GL.
        const bool hasNormals = drawn->GetNormals().size() >= vertexCount * 3;
        const bool hasTexCoords = drawn->GetTexCoords().size() >= vertexCount * 2;
        glPushMatrix();
        glVertexPointer(3, GL_FLOAT, 0, drawn->GetVertices().data());
        if (hasNormals) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, 0, drawn->GetNormals().data());
        } else {
            glDisableClientState(GL_NORMAL_ARRAY);
            glNormal3f(0.0f, 1.0f, 0.0f);
        }
        if (hasTexCoords) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, drawn->GetTexCoords().data());
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        const CVector3 position = object->GetPosition();
        glTranslatef(position.x, position.y, position.z);
        glRotatef(object->GetRotationY(), 0.0f, 1.0f, 0.0f);

        const bool wall = object->GetType() == ObjectType::kBuilding
            && object->GetSubType() == ObjectType::kWall;
        const int drawMode = DrawModeFor(object->GetType(), object->GetSubType());
        for (const auto& [material, indices] : drawn->GetIndexLists()) {
            if (indices.empty())
                continue;
            GLuint texture = 0;
            if (material.HasTextureSlot())
                texture = object->GetTextureName(material.GetTextureSlot());
            glBindTexture(GL_TEXTURE_2D, texture ? texture : m_nWhiteTexture);
            if (wall) {
                // Walls show flat white from above, whatever their sides are dressed in.
                glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kWallAmbient);
                glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kWallDiffuse);
            } else {
                GLfloat diffuse[4];
                std::memcpy(diffuse, material.GetDiffuse(), sizeof diffuse);
                if (forPicture)
                    diffuse[3] = 1.0f;
                glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material.GetAmbient());
                glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
            }
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kNoSpecular);
            glDrawElements(static_cast<GLenum>(drawMode), static_cast<GLsizei>(indices.size()),
                GL_UNSIGNED_INT, indices.data());
            CountDraw(drawMode, static_cast<long long>(indices.size()));
            // The software driver holds tens of kilobytes for every draw until the picture is
            // finished: the whole design's thousands of draws held over 100 MB at once. The
            // map's own area is drawn without waits, which would only slow it down.
            if (inSteps && ++drawsSinceFinish >= kDrawsPerFinish) {
                glFinish();
                drawsSinceFinish = 0;
            }
        }
        glPopMatrix();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void CAutoMapRenderSystem::RestartArrowPulse()
{
    m_fArrowPhase = 0.0f;
    m_bArrowClockStarted = false;
    m_fArrowAlpha = 0.0f;
}

float CAutoMapRenderSystem::AdvanceArrowPhase()
{
    const Clock::Milliseconds now = Clock::NowMs();
    if (!m_bArrowClockStarted) {
        m_nArrowClock = now;
        m_bArrowClockStarted = true;
    }
    // Unsigned difference: correct across the clock's wrap.
    const Clock::Milliseconds elapsed = now - m_nArrowClock;
    m_nArrowClock = now;
    m_fArrowPhase += static_cast<float>(elapsed) / 1000.0f;
    if (m_fArrowPhase > 1.0f)
        m_fArrowPhase = 0.0f;
    return std::min(m_fArrowPhase * m_fArrowPhase, 1.0f);
}

void CAutoMapRenderSystem::DrawArrow()
{
    CCamera* walker = m_pScene->GetCurrentCamera();
    if (!walker)
        return;
    GLfloat keptColour[4];
    glGetFloatv(GL_CURRENT_COLOR, keptColour);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const CVector3 eye = walker->GetEye();
    const CVector3 direction = walker->GetDirection();
    VECTOR2D heading(direction.x, direction.z);
    heading.Normalize();
    float angle = std::acos(std::clamp(heading.y, -1.0f, 1.0f)) * kDegreesPerRadian;
    if (heading.x < 0.0f)
        angle = -angle;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(eye.x, kArrowHeight, eye.z);
    glRotatef(angle, 0.0f, 1.0f, 0.0f);

    const float alpha = m_fStepArrowAlpha >= 0.0f ? m_fStepArrowAlpha : AdvanceArrowPhase();
    m_fArrowAlpha = alpha;
    m_bArrowDrawn = true;
    glBegin(GL_TRIANGLES);
    glColor4f(0.3f, 0.3f, 1.0f, alpha);
    glVertex3f(0.0f, 0.0f, 100.0f);
    glColor4f(0.3f, 0.3f, 0.8f, 0.1f * alpha);
    glVertex3f(60.0f, 0.0f, -25.0f);
    glColor4f(0.3f, 0.3f, 0.8f, 0.5f * alpha);
    glVertex3f(0.0f, 0.0f, -10.0f);

    glColor4f(0.3f, 0.3f, 1.0f, alpha);
    glVertex3f(0.0f, 0.0f, 100.0f);
    glColor4f(0.3f, 0.3f, 0.8f, 0.5f * alpha);
    glVertex3f(0.0f, 0.0f, -10.0f);
    glColor4f(0.3f, 0.3f, 0.8f, 0.1f * alpha);
    glVertex3f(-60.0f, 0.0f, -25.0f);
    glEnd();
    m_frameStatistics.drawCalls += 1;
    m_frameStatistics.triangles += 2;

    glPopMatrix();
    glColor4fv(keptColour);
}

void CAutoMapRenderSystem::End()
{
    if (!m_bBegun)
        return;
    m_bBegun = false;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    // Wide lines reach past the viewport; the half outside must not draw over the main view.
    glEnable(GL_SCISSOR_TEST);
    glScissor(
        m_nViewportX, m_nViewportY, std::max(m_nViewportWidth, 0), std::max(m_nViewportHeight, 0));
    glLineWidth(kFrameWidth);
    glColor3f(0.11f, 0.54f, 0.82f);
    // The viewport's edge; half the line falls outside and is clipped.
    glBegin(GL_LINE_LOOP);
    glVertex2f(-1.0f, 1.0f);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    RestoreState();
}

void CAutoMapRenderSystem::RestoreState()
{
    // Back to the main view's matrices, then every attribute (the full viewport included).
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

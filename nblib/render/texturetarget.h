// Draws straight into a texture through a framebuffer object, with a pixel
// projection whose row r is the texture's row r. Every GL state it touches
// is put back when it goes out of scope.
#pragma once

class TTextureTarget {
public:
    TTextureTarget(unsigned int texture, unsigned int width, unsigned int height);
    ~TTextureTarget();
    TTextureTarget(TTextureTarget const&) = delete;
    TTextureTarget& operator=(TTextureTarget const&) = delete;

    bool Ready() const { return mReady; }

private:
    unsigned int mFramebuffer = 0;
    int mPrevious = 0;
    bool mReady = false;
};

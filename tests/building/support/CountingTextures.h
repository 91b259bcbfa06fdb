#pragma once

// Stands in for the texture cache while it lives: one fake texture per path, with the references
// holders take and give back counted. Giving back a texture it never handed out fails the test.

#include "core/TextureSource.h"

#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <vector>

class CountingTextures : public ITextureSource
{
public:
    CountingTextures() { SetTextureSource(this); }
    ~CountingTextures() override { SetTextureSource(nullptr); }
    CountingTextures(const CountingTextures&) = delete;
    CountingTextures& operator=(const CountingTextures&) = delete;

    CTexture* AcquireTexture(const QString& path) override
    {
        ++acquired[path];
        taken.push_back(path);
        int& count = held[path];
        ++count;
        return reinterpret_cast<CTexture*>(&count);
    }
    void BindTexture(CTexture*) override { ++binds; }
    void ReleaseTexture(CTexture* texture) override
    {
        ++released;
        for (auto& [path, count] : held) {
            if (reinterpret_cast<CTexture*>(&count) == texture) {
                --count;
                return;
            }
        }
        ADD_FAILURE() << "a texture given back that was never handed out";
    }

    // References taken per path, and those still held (taken minus given back).
    std::map<QString, int> acquired;
    // Every path asked for, in order.
    std::vector<QString> taken;
    std::map<QString, int> held;
    int released = 0;
    int binds = 0;
};

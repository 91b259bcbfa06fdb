// Per-pixel lighting of the quality path: light 0 (directional, coloured by the time of day) with
// the blurred shadow map, the fill lights 1 to 5 of the 3D views, the floor reflection and the
// ambient-occlusion term, over the material's texture.
//
// The shadow map holds two moments of the light-space depth: d = z / g_fLightFarClipZ (z the
// eye-space depth seen from the light, g_fLightFarClipZ the negative far distance, so d runs
// from 0 to 1 in front of the light) and d * d. The shadow-map pass writes exactly these.
#version 120

uniform sampler2D Texture;
uniform sampler2D g_samShadowMap;
uniform sampler2D g_samReflectionMap;
uniform sampler2D g_samSSAO;

uniform float g_fLightFarClipZ; // minus the far distance of the light's volume
uniform float g_fRefFactor;     // share of the reflection (room floors only)
uniform vec2 g_vTexelBias;      // (0.5 / width, -0.5 / height) of the occlusion image
uniform int WALL;               // 1 for walls: matt paint, no highlight

varying vec3 v_eyePosition;
varying vec3 v_eyeNormal;
varying vec4 v_lightEye;
varying vec4 v_shadowCoord;
varying vec4 v_reflectionCoord;
varying vec3 v_fillFront;
varying vec3 v_fillBack;

// Chebyshev's bound on the lit share, with the faint halo of variance maps cut away.
float ShadowFactor()
{
    if (g_fLightFarClipZ >= 0.0 || v_shadowCoord.w <= 0.0)
        return 1.0;
    vec2 uv = v_shadowCoord.xy / v_shadowCoord.w;
    if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0)
        return 1.0;
    float depth = v_lightEye.z / g_fLightFarClipZ;
    vec2 moments = texture2D(g_samShadowMap, uv).rg;
    if (depth <= moments.x)
        return 1.0;
    float variance = max(moments.y - moments.x * moments.x, 0.00002);
    float d = depth - moments.x;
    float lit = variance / (variance + d * d);
    return clamp((lit - 0.2) / 0.8, 0.0, 1.0);
}

// The occlusion term averaged over the 4 x 4 texels around the pixel (four filtered fetches, each
// between four texels): the noise that turns each pixel's samples would otherwise show as grain.
float AmbientOcclusion()
{
    if (g_vTexelBias.x == 0.0 || g_vTexelBias.y == 0.0)
        return 1.0;
    vec2 texel = vec2(2.0 * g_vTexelBias.x, -2.0 * g_vTexelBias.y);
    vec2 uv = gl_FragCoord.xy * texel;
    return 0.25 * (texture2D(g_samSSAO, uv + texel * vec2(-0.5, -0.5)).r
        + texture2D(g_samSSAO, uv + texel * vec2(1.5, -0.5)).r
        + texture2D(g_samSSAO, uv + texel * vec2(-0.5, 1.5)).r
        + texture2D(g_samSSAO, uv + texel * vec2(1.5, 1.5)).r);
}

void main()
{
    vec3 normal = normalize(v_eyeNormal);
    if (!gl_FrontFacing)
        normal = -normal;

    // Light 0 is directional: its position is the direction towards it, already in eye space.
    vec3 toLight = normalize(gl_LightSource[0].position.xyz);
    float facing = max(dot(normal, toLight), 0.0);
    float diffuseShare = facing > 0.0 ? facing * ShadowFactor() : 0.0;
    vec4 ambient = gl_FrontMaterial.ambient
        * (gl_LightSource[0].ambient + gl_LightModel.ambient) * AmbientOcclusion();
    vec4 diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse * diffuseShare;
    diffuse.rgb += gl_FrontMaterial.diffuse.rgb * (gl_FrontFacing ? v_fillFront : v_fillBack);
    vec4 specular = vec4(0.0);
    if (WALL == 0 && diffuseShare > 0.0) {
        vec3 halfway = normalize(toLight + normalize(-v_eyePosition));
        float shine = pow(max(dot(normal, halfway), 0.0), max(gl_FrontMaterial.shininess, 1.0));
        specular = gl_FrontMaterial.specular * gl_LightSource[0].specular * shine;
    }

    vec4 texel = texture2D(Texture, gl_TexCoord[0].st);
    vec4 colour = (ambient + diffuse) * texel + specular;
    if (g_fRefFactor > 0.0) {
        vec4 reflection = texture2DProj(g_samReflectionMap, v_reflectionCoord);
        colour.rgb = mix(colour.rgb, reflection.rgb, g_fRefFactor);
    }
    colour.a = gl_FrontMaterial.diffuse.a * texel.a;
    gl_FragColor = colour;
}

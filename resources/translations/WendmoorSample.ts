<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainWindow</name>
    <message><source>Create a new file</source><translation>新建户型</translation></message>
    <message><source>Save a file</source><translation>保存户型</translation></message>
    <message><source>Save as a file</source><translation>户型另存为</translation></message>
    <message><source>Print a file</source><translation>打印三维视图</translation></message>
    <message><source>Quit</source><translation>退出程序</translation></message>
    <message><source>Show 3D View</source><translation>显示三维视图</translation></message>
    <message><source>Show DXF View</source><translation>显示户型图</translation></message>
    <message><source>Motify</source><translation>蓝色风格</translation></message>
    <message><source>Vista</source><translation>绿色风格</translation></message>
</context>
</TS>
